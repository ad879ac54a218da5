/*
 * Runs one frame of the show against the single context that is never freed. stepFrame sets the
 * timeline's two times, checks the end marker, and draws through drawFrame only while the show is
 * on. It then ends the process on a pending GPU failure, advances the frame counter and stores the
 * parameters' previous values, both also on the ending frame.
 */
#include "app/DemoContext.h"

#include "gpu/Failures.h"
#include "platform/Process.h"
#include "timeline/Evaluation.h"

namespace app {

namespace {

void drawFrame(DemoContext& context, FrameDraw draw) {
  timeline::Timeline& show = context.timeline;
  if (draw == FrameDraw::Whole) {
    timeline::runFrame(show, context.parameters);
    return;
  }
  if (timeline::Scene* scene = timeline::prepareFrame(show, context.parameters)) {
    // Only a MainScene can draw its world alone; any other scene, or no prepared scene at all,
    // leaves a world-only frame undrawn.
    if (auto* main = dynamic_cast<scenes::MainScene*>(scene)) {
      main->renderWorldAlone(timeline::sceneLocalTime(*scene, show.showTime), show.showTime);
    }
  }
}

}  // namespace

DemoContext& demoContext() {
  // Deliberately leaked: the process ends without tearing the show down.
  static DemoContext* context = new DemoContext();
  return *context;
}

void endOnGpuFailure() {
  if (std::optional<platform::Error> failure = gpu::takeFailure()) platform::fatalError(*failure);
}

FrameStep stepFrame(DemoContext& context, float showTime, FrameDraw draw) {
  timeline::Timeline& show = context.timeline;
  show.showTime = showTime;
  show.timelineTime = showTime;
  // Checked before drawing: the end marker's own frame would end the process.
  const bool ended = timeline::pastEndMarker(show, showTime);
  if (!ended) drawFrame(context, draw);
  endOnGpuFailure();
  ++show.frameCounter;
  context.parameters.storePrevious();
  return ended ? FrameStep::ShowEnded : FrameStep::Drawn;
}

}  // namespace app
