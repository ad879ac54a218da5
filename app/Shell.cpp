#include "app/Shell.h"

#include <memory>
#include <string>

#include "app/DemoContext.h"
#include "app/Loading.h"
#include "audio/MusicPlayer.h"
#include "platform/Events.h"
#include "platform/Process.h"
#include "platform/Window.h"
#include "scenes/MainScene.h"
#include "timeline/EmbeddedRecord.h"
#include "timeline/Evaluation.h"
#include "timeline/Record.h"

namespace app {

namespace {

constexpr int kWarmUpRenders = 6;
// Start-up steps still to come with their own subsystems.
constexpr uint32_t kProgramCount = 37;
constexpr uint32_t kCaptionCount = 3;
constexpr uint32_t kPlacedProbeCount = 0;

void registerSceneFactories(DemoContext& context) {
  timeline::registerSceneFactory(context.timeline, [] { return std::make_unique<timeline::EndMarkerScene>(); });
  timeline::registerSceneFactory(context.timeline, [&context] {
    return std::make_unique<scenes::MainScene>(context.parameters, context.timeline);
  });
}

void loadShowTimeline(DemoContext& context) {
  try {
    timeline::loadTimeline(timeline::embeddedRecord(), context.timeline, context.parameters);
  } catch (const timeline::RecordError& error) {
    platform::fatalError(std::string("the embedded timeline record is corrupt: ") + error.what());
  }
  // Every uniform binding must read parameters the record defines.
  const std::string outside = context.programs.firstBindingOutside(context.parameters);
  if (!outside.empty()) {
    platform::fatalError("the embedded timeline record lacks the parameters of uniform binding " + outside);
  }
}

// The frame loop: one waiting event per iteration, a frame only when none waits.
void runFrameLoop(DemoContext& context) {
  timeline::Timeline& show = context.timeline;
  for (;;) {
    const platform::TakenEvent taken = platform::takeOneEvent();
    if (taken == platform::TakenEvent::Quit) return;
    if (taken == platform::TakenEvent::Handled) continue;
    show.showTime = audio::showClock(audio::musicPosition());
    show.timelineTime = show.showTime;
    timeline::runFrame(show, context.parameters);
    ++show.frameCounter;
    context.parameters.storePrevious();
    platform::presentFrame();
  }
}

}  // namespace

int runShow() {
  platform::openShowWindow();
  audio::startMusic();

  DemoContext& context = demoContext();
  registerSceneFactories(context);
  loadShowTimeline(context);
  LoadingScreen loading(LoadingScreen::totalSteps(static_cast<uint32_t>(context.timeline.scenes.size()),
                                                 kProgramCount + kCaptionCount, kPlacedProbeCount));
  for (timeline::Scene* scene : context.timeline.scenes) {
    scene->init();
    loading.progressFrame();
  }

  platform::requestAdaptiveSwapInterval();

  for (timeline::Scene* scene : context.timeline.scenes) {
    for (int i = 0; i < kWarmUpRenders; ++i) scene->render(0.0f, 0.0f);
    loading.progressFrame();
  }

  audio::resumeMusic();
  runFrameLoop(context);
  audio::stopMusic();
  return 0;
}

}  // namespace app
