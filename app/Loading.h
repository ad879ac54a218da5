// Start-up progress in the show. Every start-up step that takes time reports
// here once it is done; each report also keeps the window alive by draining
// its events, and a quit request during loading ends the process at once with
// status 0.
#pragma once

#include <cstdint>

#include "app/Startup.h"

namespace app {

class LoadingScreen : public StartupProgress {
 public:
  void begin(uint32_t totalSteps) override { total_ = totalSteps; }
  void step() override { progressFrame(); }

  // Reports one finished step.
  void progressFrame();

  // The bar's fill for the step about to be reported: step / (total - 1).
  float nextProgress() const;
  uint32_t stepsDone() const { return steps_; }
  uint32_t totalSteps() const { return total_; }

 private:
  uint32_t total_ = 0;
  uint32_t steps_ = 0;
};

}  // namespace app
