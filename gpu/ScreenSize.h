// The process-wide screen size that full-size targets and render graphs
// follow: 1280 x 720 for the show, changed only while a reflection probe is
// captured (and by tests).
#pragma once

namespace gpu {

struct ScreenSize {
  int width;
  int height;
  bool operator==(const ScreenSize&) const = default;
};

ScreenSize screenSize();
void setScreenSize(ScreenSize size);

}  // namespace gpu
