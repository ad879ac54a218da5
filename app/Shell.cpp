#include "app/Shell.h"

#include <cstdio>
#include <string>

#include "app/DemoContext.h"
#include "app/Loading.h"
#include "app/Startup.h"
#include "audio/MusicPlayer.h"
#include "gpu/ScreenSize.h"
#include "platform/Events.h"
#include "platform/Process.h"
#include "platform/Window.h"
#include "timeline/Evaluation.h"

namespace app {

namespace {

// The frame loop: one waiting event per iteration, a frame only when none waits.
void runFrameLoop(DemoContext& context) {
  timeline::Timeline& show = context.timeline;
  for (;;) {
    if (platform::quitRequested()) platform::endProcess(0);
    const platform::TakenEvent taken = platform::takeOneEvent();
    if (taken == platform::TakenEvent::Quit) return;
    if (taken == platform::TakenEvent::Handled) continue;
    stepFrame(context, audio::showClock(audio::musicPosition()));
    // The end marker ends the show when it renders; a frame that stepped over
    // its whole span ends it here, as the marker would have.
    if (show.activeScene == nullptr && timeline::pastEndMarker(show, show.showTime)) platform::endProcess(0);
    platform::presentFrame();
  }
}

}  // namespace

int runShow(const ShowOptions& options) {
  const std::string unusable =
      platform::openShowWindow({.windowed = options.windowed, .picture = options.size});
  if (!unusable.empty()) {
    std::fprintf(stderr, "show: %s\n", unusable.c_str());
    platform::endProcess(kBadArgumentsStatus);
  }
  // Every target and render graph follows the screen size.
  gpu::setScreenSize({options.size.width, options.size.height});
  audio::startMusic();

  DemoContext& context = demoContext();
  LoadingScreen loading;
  buildShow(context, loading);

  audio::resumeMusic();
  runFrameLoop(context);
  audio::stopMusic();
  return 0;
}

}  // namespace app
