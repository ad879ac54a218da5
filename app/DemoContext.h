// The one process-wide object: everything the show builds at start-up lives
// here until the process ends.
#pragma once

#include "timeline/ParameterStore.h"
#include "timeline/Timeline.h"

namespace app {

struct DemoContext {
  timeline::Timeline timeline;
  timeline::ParameterStore parameters;
};

// The show's context, made on first use and never destroyed. Subsystems get
// the parts they need as parameters; tests build fresh contexts of their own.
DemoContext& demoContext();

}  // namespace app
