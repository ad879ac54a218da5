/*
 * Tests updateCamera and the vector helpers it relies on. updateCamera reads forward and up from
 * consecutive parameter-store slots and orthonormalises them. It then adds a shake of
 * shakeNoise(time times rate) times amplitude degrees and writes the pair back, leaving the other
 * slots untouched. rotate and rotationMatrix are checked as right-handed turns that ignore the
 * axis length, and the Mat4 and Vec helpers are checked for column-major storage.
 */
#include "scenes/Camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "scenes/VectorMath.h"
#include "timeline/Interpolation.h"

namespace scenes {
namespace {

namespace slots = timeline::slots;

// Absolute tolerance per component, for float results that went through normalisation or
// trigonometry.
constexpr float kTolerance = 2e-6f;

// One-component parameters up to the shake rate slot, each defaulting to its
// slot number so that untouched slots are easy to check.
timeline::ParameterStore makeStore() {
  timeline::ParameterStore store;
  for (int32_t slot = 0; slot <= slots::kShakeRate; ++slot) {
    store.addParameter(1);
    store.parameterInfo(slot).defaults = {static_cast<float>(slot)};
  }
  store.resetToDefaults();
  // Shake is switched off after the reset, so that only the shake slots differ from their slot
  // numbers and each test opts in to shake explicitly.
  store.valueAt(slots::kShakeAmplitude) = 0.0f;
  store.valueAt(slots::kShakeRate) = 0.0f;
  return store;
}

// A vector parameter occupies three one-component slots starting at slot, in x, y, z order.
void writeVector(timeline::ParameterStore& store, int32_t slot, const Vec3& v) {
  store.valueAt(slot) = v.x;
  store.valueAt(slot + 1) = v.y;
  store.valueAt(slot + 2) = v.z;
}

Vec3 readVector(const timeline::ParameterStore& store, int32_t slot) {
  return Vec3{store.valueAt(slot), store.valueAt(slot + 1), store.valueAt(slot + 2)};
}

// Accumulates in double so that the 1e-6 checks on unit length and orthogonality are not blurred
// by float rounding of the sum.
double dot(const Vec3& a, const Vec3& b) {
  return static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y + static_cast<double>(a.z) * b.z;
}

void expectVectorNear(const Vec3& actual, const Vec3& expected) {
  EXPECT_NEAR(actual.x, expected.x, kTolerance);
  EXPECT_NEAR(actual.y, expected.y, kTolerance);
  EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

// The raw forward and up written to the store, and the unit pair updateCamera must return for
// them.
struct FrameCase {
  Vec3 forward;
  Vec3 up;
  Vec3 expectedForward;
  Vec3 expectedUp;
};

TEST(UpdateCamera, WithoutShakeOnlyOrthonormalises) {
  // Up loses its forward component and is then normalised. For example, forward (0,0,-3) with up
  // (0,1,1) gives forward (0,0,-1) and up (0,1,0); forward (0,4,0) with up (0,1,-1) gives (0,1,0)
  // and (0,0,-1).
  const FrameCase cases[] = {
      {{0, 0, -1}, {0, 2, 0}, {0, 0, -1}, {0, 1, 0}},
      {{0, 0, -3}, {0, 1, 1}, {0, 0, -1}, {0, 1, 0}},
      {{3, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}},
      {{0, 4, 0}, {0, 1, -1}, {0, 1, 0}, {0, 0, -1}},
  };
  for (const FrameCase& c : cases) {
    timeline::ParameterStore store = makeStore();
    writeVector(store, slots::kCameraForward, c.forward);
    writeVector(store, slots::kCameraUp, c.up);
    // A rate without amplitude does not shake.
    store.valueAt(slots::kShakeRate) = 3.0f;
    updateCamera(store, 17.0f);
    expectVectorNear(readVector(store, slots::kCameraForward), c.expectedForward);
    expectVectorNear(readVector(store, slots::kCameraUp), c.expectedUp);
    // Time remap, position and the two field-of-view slots must keep their defaults, which equal
    // their slot numbers.
    for (int32_t slot : {slots::kTimeRemap, slots::kCameraPosition, slots::kCameraPosition + 1,
                         slots::kCameraPosition + 2, slots::kFieldOfView, slots::kFieldOfView + 1}) {
      EXPECT_EQ(store.valueAt(slot), slot);
    }
  }
}

TEST(UpdateCamera, GeneralFrameKeepsForwardAndUpSide) {
  timeline::ParameterStore store = makeStore();
  const Vec3 forward{1, 2, 3};
  const Vec3 up{0.3f, 1, -0.2f};
  writeVector(store, slots::kCameraForward, forward);
  writeVector(store, slots::kCameraUp, up);
  updateCamera(store, 5.0f);
  const Vec3 f = readVector(store, slots::kCameraForward);
  const Vec3 u = readVector(store, slots::kCameraUp);
  EXPECT_NEAR(dot(f, f), 1.0, 1e-6);
  EXPECT_NEAR(dot(u, u), 1.0, 1e-6);
  EXPECT_NEAR(dot(f, u), 0.0, 1e-6);
  expectVectorNear(cross(f, forward), Vec3{});  // same direction
  EXPECT_GT(dot(f, forward), 0.0);
  EXPECT_GT(dot(u, up), 0.0);
  EXPECT_NEAR(dot(u, cross(forward, up)), 0.0, 1e-6);  // in the plane of forward and up
}

TEST(UpdateCamera, ShakeFollowsTheTimelineTime) {
  // Builds a fresh store on each call, so the result depends only on timelineTime. Amplitude 4 and
  // rate 0.37 give a pitch of shakeNoise(0.37 t) * 4 degrees.
  const auto shaken = [](float timelineTime) {
    timeline::ParameterStore store = makeStore();
    writeVector(store, slots::kCameraForward, Vec3{0, 0, -1});
    writeVector(store, slots::kCameraUp, Vec3{0, 1, 0});
    store.valueAt(slots::kShakeAmplitude) = 4.0f;
    store.valueAt(slots::kShakeRate) = 0.37f;
    updateCamera(store, timelineTime);
    return std::vector<Vec3>{readVector(store, slots::kCameraForward), readVector(store, slots::kCameraUp)};
  };
  for (float t : {0.0f, 10.0f, 11.0f, 55.5f}) {
    const std::vector<Vec3> result = shaken(t);
    const Vec3 f = result[0];
    const Vec3 u = result[1];
    // The pitch turns the up vector by the first noise sample about the
    // unshaken left axis (x here); the turns about up keep the pair orthonormal.
    const double pitch = timeline::shakeNoise(t * 0.37f) * 4.0;
    // fmin keeps acos defined when rounding pushes the dot product of two unit vectors just above
    // 1.
    EXPECT_NEAR(std::acos(std::fmin(1.0, dot(u, Vec3{0, 1, 0}))) * 180.0 / std::numbers::pi, std::fabs(pitch),
                2e-3)
        << t;
    // Turns about up change forward but not up, so only the pitch moves up, and it stays in the
    // y-z plane.
    EXPECT_NEAR(u.x, 0.0f, kTolerance) << t;
    EXPECT_NEAR(dot(f, f), 1.0, 1e-6);
    EXPECT_NEAR(dot(u, u), 1.0, 1e-6);
    EXPECT_NEAR(dot(f, u), 0.0, 1e-6);
    // -f.z > 0.96 bounds the total deflection of forward to about 16 degrees, since acos(0.96) ≈
    // 16.3.
    EXPECT_GT(-f.z, 0.96f) << "a few degrees of shake, not more";
  }
  // Times a second apart must differ, and repeating a time must reproduce the result exactly, so
  // the shake carries no state between calls.
  const std::vector<Vec3> a = shaken(10.0f);
  const std::vector<Vec3> b = shaken(11.0f);
  EXPECT_NE(a[0].x, b[0].x);
  EXPECT_EQ(shaken(10.0f)[0].x, a[0].x);
}

struct RotationCase {
  Vec3 v;
  float degrees;
  Vec3 axis;
  Vec3 expected;
};

TEST(Rotate, IsRightHandedAboutAnyAxisLength) {
  // Right-hand rule: x turned 90 degrees about z gives y, and the axis (0,0,5) gives the same
  // result. A 120-degree turn about (1,1,1) cycles x to y.
  const RotationCase cases[] = {
      {{1, 0, 0}, 90, {0, 0, 1}, {0, 1, 0}},   {{1, 0, 0}, 90, {0, 0, 5}, {0, 1, 0}},
      {{0, 1, 0}, 90, {1, 0, 0}, {0, 0, 1}},   {{0, 0, 1}, 90, {0, 1, 0}, {1, 0, 0}},
      {{1, 0, 0}, -90, {0, 0, 1}, {0, -1, 0}}, {{1, 0, 0}, 180, {0, 1, 0}, {-1, 0, 0}},
      {{2, 3, 4}, 0, {1, 1, 1}, {2, 3, 4}},    {{1, 0, 0}, 120, {1, 1, 1}, {0, 1, 0}},
  };
  for (const RotationCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.degrees << " degrees");
    expectVectorNear(rotate(c.v, c.degrees, c.axis), c.expected);
  }
  // No turn is exact.
  const Vec3 same = rotate(Vec3{0.1f, -2.5f, 7.0f}, 0.0f, Vec3{0.3f, 0.4f, 0.5f});
  // Compared exactly rather than within the tolerance: a zero angle must return the input bit for
  // bit.
  EXPECT_EQ(same.x, 0.1f);
  EXPECT_EQ(same.y, -2.5f);
  EXPECT_EQ(same.z, 7.0f);
}

TEST(VectorMath, MatricesAreColumnMajor) {
  // A 90-degree turn about z maps x to y, which the stored column 0 must show.
  const Mat4 r = rotationMatrix(90.0f, Vec3{0, 0, 1});
  // Column 0 is the image of the x axis.
  const Vec4 column0 = storedRow(r, 0);
  EXPECT_NEAR(column0.x, 0.0f, kTolerance);
  EXPECT_NEAR(column0.y, 1.0f, kTolerance);
  // Column 3 of the identity is (0,0,0,1).
  const Vec4 column3 = storedRow(identityMatrix(), 3);
  EXPECT_EQ(component(column3, 3), 1.0f);
  EXPECT_EQ(component(column3, 0), 0.0f);
  for (float value : zeroMatrix().m) EXPECT_EQ(value, 0.0f);
  // With numerator 1 the result must equal the plain float reciprocals exactly.
  const Vec2 inverse = inversePair(1.0f, vec2(1280.0f, 720.0f));
  EXPECT_EQ(inverse.x, 1.0f / 1280.0f);
  EXPECT_EQ(inverse.y, 1.0f / 720.0f);
  // (1,2,3,4) * 2 + (1,1,1,1) = (3,5,7,9).
  const Vec4 sum = add(scale(vec4(1, 2, 3, 4), 2.0f), vec4(1, 1, 1, 1));
  EXPECT_EQ(component(sum, 0), 3.0f);
  EXPECT_EQ(component(sum, 3), 9.0f);
}

}  // namespace
}  // namespace scenes
