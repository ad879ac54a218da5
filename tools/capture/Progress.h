// Progress on stderr: start-up steps as lines, a video's frames as a bar.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/Startup.h"

namespace capture {

// Start-up steps as lines on stderr, and the time each part took.
class ProgressLines : public app::StartupProgress {
 public:
  void begin(uint32_t totalSteps) override { total_ = totalSteps; }
  void step() override;
  void phase(std::string_view name) override;

 private:
  uint32_t total_ = 0;
  uint32_t done_ = 0;
  std::string current_;
  std::chrono::steady_clock::time_point started_;
};

// "[#######.............]  35%  frame 378 of 1078  left 2m10s" on one line,
// redrawn in place.
void showProgress(int64_t done, int64_t total, double elapsedSeconds);

}  // namespace capture
