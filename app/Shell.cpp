#include "app/Shell.h"

#include "app/DemoContext.h"
#include "audio/MusicPlayer.h"
#include "platform/Events.h"
#include "platform/Window.h"

namespace app {

int runShow() {
  platform::openShowWindow();
  audio::startMusic();
  DemoContext& context = demoContext();
  platform::requestAdaptiveSwapInterval();
  audio::resumeMusic();
  for (;;) {
    const platform::TakenEvent taken = platform::takeOneEvent();
    if (taken == platform::TakenEvent::Quit) break;
    if (taken == platform::TakenEvent::Handled) continue;
    context.timeline.showTime = audio::showClock(audio::musicPosition());
    context.timeline.timelineTime = context.timeline.showTime;
    ++context.timeline.frameCounter;
    context.parameters.storePrevious();
    platform::presentFrame();
  }
  audio::stopMusic();
  return 0;
}

}  // namespace app
