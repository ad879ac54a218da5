// Start-up progress. Every start-up step that takes time reports here once it
// is done; each report also keeps the window alive by draining its events, and
// a quit request during loading ends the process at once with status 0.
#pragma once

#include <cstdint>

namespace app {

class LoadingScreen {
 public:
  // Steps of a start-up: one per scene initialised and one per scene warmed
  // up, one per shader program and caption, one per placed probe.
  static constexpr uint32_t totalSteps(uint32_t sceneCount, uint32_t programAndCaptionCount,
                                       uint32_t probeCount) {
    return probeCount + programAndCaptionCount + 2 * sceneCount;
  }

  explicit LoadingScreen(uint32_t total) : total_(total) {}

  // Reports one finished step.
  void progressFrame();

  // The bar's fill for the step about to be reported: step / (total - 1).
  float nextProgress() const;
  uint32_t stepsDone() const { return steps_; }

 private:
  uint32_t total_;
  uint32_t steps_ = 0;
};

}  // namespace app
