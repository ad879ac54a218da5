#include "app/Loading.h"

#include "platform/Events.h"
#include "platform/Process.h"

namespace app {

float LoadingScreen::nextProgress() const {
  return static_cast<float>(steps_) / static_cast<float>(total_ - 1);
}

void LoadingScreen::progressFrame() {
  for (;;) {
    const platform::TakenEvent taken = platform::takeOneEvent();
    if (taken == platform::TakenEvent::None) break;
    if (taken == platform::TakenEvent::Quit) platform::endProcess(0);
  }
  ++steps_;
}

}  // namespace app
