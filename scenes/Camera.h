// The camera lives in the parameter store: position in slots 1-3, forward in
// 4-6, up in 7-9, field of view in 10, shake amplitude (degrees) in 275 and
// shake rate (noise units per beat) in 276.
#pragma once

#include <cstdint>

#include "timeline/ParameterStore.h"

namespace scenes {

inline constexpr int32_t kCameraPositionSlot = 1;
inline constexpr int32_t kCameraForwardSlot = 4;
inline constexpr int32_t kCameraUpSlot = 7;
inline constexpr int32_t kCameraFieldOfViewSlot = 10;
inline constexpr int32_t kShakeAmplitudeSlot = 275;
inline constexpr int32_t kShakeRateSlot = 276;

// Makes the animated forward and up vectors an orthonormal pair, shakes them
// with noise sampled at `timelineTime` (the time the clips were evaluated at)
// and writes them back into their slots. Position and field of view stay.
void updateCamera(timeline::ParameterStore& store, float timelineTime);

}  // namespace scenes
