// Counts the GL objects alive in the current context by asking glIs* about
// every name up to a bound. The bound is a name freshly generated for the
// purpose (and deleted again) plus a margin: Mesa hands out names above the
// highest it has given so far, so every live name lies below a fresh one;
// the margin covers drivers that hand back the lowest free name instead.
// Names generated but never bound are not objects yet and are not counted.
#pragma once

#include "tools/soak/SoakGoal.h"

namespace soak {

inline constexpr unsigned kNameMargin = 4096;

// Needs the show's context current with its entry-point table loaded.
GlObjectCounts countGlObjects();

}  // namespace soak
