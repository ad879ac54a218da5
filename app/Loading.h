// Start-up progress and the loading screen. Every start-up step that takes
// time reports here once it is done; each report draws the next picture (a
// bar of 115 cells that fills from left to right under a two-word title) and
// also keeps the window alive by draining its events: a quit request during
// loading (Escape, a close, SIGINT or SIGTERM) ends the process at once with
// status 0, before the next picture.
#pragma once

#include <cstdint>
#include <functional>

#include "app/Startup.h"
#include "text/OutlineFont.h"

namespace app {

inline constexpr int kLoadingCells = 115;

// Draws the loading picture for a progress in [0, 1] into the screen's
// framebuffer: cell i is lit when i / 115 <= progress. Without fonts the
// title is left out. Leaves no program current, blending off and line
// smoothing on.
void drawLoadingScreen(float progress, const TitleFonts& title);

class LoadingScreen : public StartupProgress {
 public:
  // `present` shows the back buffer (the window's buffer swap; tests count).
  explicit LoadingScreen(std::function<void()> present = {});

  void begin(uint32_t totalSteps) override { total_ = totalSteps; }
  void step() override { progressFrame(); }
  // The title appears from the next picture on; the fonts must outlive the
  // loading screen. Until then the pictures show the bar alone.
  void fontsReady(const TitleFonts& title) override { title_ = title; }

  // Reports one finished step: the first report starts with a black frame
  // and a pause of one second; every report drains the window's events and
  // draws the picture of progress steps / (total - 1); the last one ends with
  // a one-second pause and eight black frames.
  void progressFrame();

  // The bar's fill for the step about to be reported: step / (total - 1).
  float nextProgress() const;
  uint32_t stepsDone() const { return steps_; }
  uint32_t totalSteps() const { return total_; }

 private:
  void blackFrame();

  uint32_t total_ = 0;
  uint32_t steps_ = 0;
  bool firstFrame_ = true;
  TitleFonts title_;
  std::function<void()> present_;
};

}  // namespace app
