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

namespace app {

namespace {

// The frame loop: one waiting event per iteration, a frame only when none waits.
void runFrameLoop(DemoContext& context) {
  for (;;) {
    if (platform::quitRequested()) platform::endProcess(0);
    const platform::TakenEvent taken = platform::takeOneEvent();
    if (taken == platform::TakenEvent::Quit) return;
    if (taken == platform::TakenEvent::Handled) continue;
    // The show ends at its end marker, also where a frame stepped over its span.
    if (stepFrame(context, audio::showClock(audio::musicPosition())) == FrameStep::ShowEnded) {
      platform::endProcess(0);
    }
    platform::presentFrame();
  }
}

}  // namespace

int runShow(const ShowOptions& options) {
  const platform::Result<void> opened =
      platform::openShowWindow({.windowed = options.windowed, .picture = options.size});
  if (!opened && opened.error().badArgument) {
    std::fprintf(stderr, "show: %s\n", opened.error().what.c_str());
    platform::endProcess(kBadArgumentsStatus);
  }
  platform::orExit(opened);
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
