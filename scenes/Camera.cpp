/*
 * Reads the camera's forward and up vectors from their parameter slots, rebuilds them as an
 * orthonormal pair, adds a noise-driven shake and writes them back in place.
 */
#include "scenes/Camera.h"

#include "scenes/VectorMath.h"
#include "timeline/Interpolation.h"

namespace scenes {

namespace {

// Each vector takes three consecutive slots starting at `slot`, in x, y, z order.
Vec3 readVector(const timeline::ParameterStore& store, int32_t slot) {
  return Vec3{store.valueAt(slot), store.valueAt(slot + 1), store.valueAt(slot + 2)};
}

void writeVector(timeline::ParameterStore& store, int32_t slot, const Vec3& v) {
  store.valueAt(slot) = v.x;
  store.valueAt(slot + 1) = v.y;
  store.valueAt(slot + 2) = v.z;
}

}  // namespace

void updateCamera(timeline::ParameterStore& store, float timelineTime) {
  namespace slots = timeline::slots;
  Vec3 forward = normalize(readVector(store, slots::kCameraForward));
  Vec3 up = normalize(readVector(store, slots::kCameraUp));
  const Vec3 right = normalize(cross(forward, up));
  // Recomputing up from right and forward makes it perpendicular to forward even when the animated
  // up was not; both are unit length and perpendicular, so the product is unit length too.
  up = cross(right, forward);

  const float amplitude = store.valueAt(slots::kShakeAmplitude);
  const float rate = store.valueAt(slots::kShakeRate);
  const Vec3 left = cross(up, forward);
  const float x = timelineTime * rate;
  const float pitch = timeline::shakeNoise(x) * amplitude;
  // The scaled and offset inputs sample the same noise at other places, so the three angles move
  // independently at one shared rate.
  const float yaw = timeline::shakeNoise(x * 0.9f + 23345.0f) * amplitude;
  const float turn = timeline::shakeNoise(x + 2346.0f) * amplitude;

  // Pitch both vectors about the same axis, then turn the forward vector
  // twice about the new up vector; the up vector is not rolled.
  forward = rotate(forward, pitch, left);
  up = rotate(up, pitch, left);
  forward = rotate(forward, yaw, up);
  forward = rotate(forward, turn, up);

  writeVector(store, slots::kCameraUp, up);
  writeVector(store, slots::kCameraForward, forward);
}

}  // namespace scenes
