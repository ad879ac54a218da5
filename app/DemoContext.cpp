#include "app/DemoContext.h"

#include "timeline/Evaluation.h"

namespace app {

DemoContext& demoContext() {
  // Deliberately leaked: the process ends without tearing the show down.
  static DemoContext* context = new DemoContext();
  return *context;
}

void stepFrame(DemoContext& context, float showTime) {
  timeline::Timeline& show = context.timeline;
  show.showTime = showTime;
  show.timelineTime = showTime;
  timeline::runFrame(show, context.parameters);
  ++show.frameCounter;
  context.parameters.storePrevious();
}

}  // namespace app
