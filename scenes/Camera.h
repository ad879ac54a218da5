// The camera lives in the parameter store, in the slots of the parameters
// cameraPosition, cameraForward, cameraUp and fieldOfView (vertical, degrees),
// with shakeAmplitude (degrees) and shakeRate (noise units per beat); see
// timeline::slots.
#pragma once

#include "timeline/ParameterSlots.h"
#include "timeline/ParameterStore.h"

namespace scenes {

// Makes the animated forward and up vectors an orthonormal pair, shakes them
// with noise sampled at `timelineTime` (the time the clips were evaluated at)
// and writes them back into their slots. Position and field of view stay.
void updateCamera(timeline::ParameterStore& store, float timelineTime);

}  // namespace scenes
