/*
 * ProgressLines reports start-up on stderr: it counts steps and times each named phase from one
 * phase call to the next. showProgress redraws a single 30-character bar line for video frames,
 * with an estimate of the time left.
 */
#include "tools/capture/Progress.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>

namespace capture {

namespace {

// Rounds to whole seconds first, so 130.4 becomes "2m10s".
std::string minutesAndSeconds(double seconds) {
  const long whole = std::lround(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%ldm%02lds", whole / 60, whole % 60);
  return text;
}

}  // namespace

void ProgressLines::step() { std::fprintf(stderr, "show-capture: start-up step %u of %u\n", ++done_, total_); }

void ProgressLines::phase(std::string_view name) {
  // Waiting for the GPU before reading the clock charges the work queued by the finished phase to
  // that phase.
  if (!current_.empty()) glFinish();
  const auto now = std::chrono::steady_clock::now();
  if (!current_.empty()) {
    std::fprintf(stderr, "show-capture: start-up %s took %.2f s\n", current_.c_str(),
                 std::chrono::duration<double>(now - started_).count());
  }
  // "done" closes the last phase without opening a new one, so a later call prints nothing for it.
  current_ = name == "done" ? std::string() : std::string(name);
  started_ = now;
}

void showProgress(int64_t done, int64_t total, double elapsedSeconds) {
  constexpr int kBarWidth = 30;
  // A total of 0 counts as complete rather than dividing by zero.
  const double fraction = total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
  const int filled = static_cast<int>(fraction * kBarWidth);
  const std::string bar = std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(kBarWidth - filled), '.');
  // The average time per finished frame times the frames left: 20 s for 100 of 500 frames gives
  // 0.2 × 400 = 80 s, shown as "1m20s". With no frames done there is no average yet, so it shows
  // "?".
  const std::string left = done == 0 ? "?" : minutesAndSeconds(elapsedSeconds / static_cast<double>(done) *
                                                               static_cast<double>(total - done));
  std::fprintf(stderr, "\r[%s] %3d%%  frame %lld of %lld  left %s  ", bar.c_str(), static_cast<int>(fraction * 100),
               static_cast<long long>(done), static_cast<long long>(total), left.c_str());
  std::fflush(stderr);
}

}  // namespace capture
