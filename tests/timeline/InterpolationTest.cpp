#include "timeline/Interpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace timeline {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct KeySpec {
  float time;
  float value;
  int32_t flags = 0;
};

// A one-component parameter 0 with default 7 and a two-component parameter 1.
ParameterStore makeStore() {
  ParameterStore store;
  store.addParameter(1);
  store.parameterInfo(0).defaults = {7.0f};
  store.addParameter(2);
  store.parameterInfo(1).defaults = {1.0f, 2.0f};
  return store;
}

Track makeTrack(const std::vector<KeySpec>& keys) {
  Track track;
  track.parameter = 0;
  for (const KeySpec& key : keys) track.keys.push_back(Keyframe{key.time, key.flags, {key.value}});
  return track;
}

struct Case {
  std::string name;
  std::vector<KeySpec> keys;
  int32_t kind;
  float x;
  float expected;
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

const std::vector<KeySpec> kTwoKeys = {{0, 0}, {4, 8}};
const std::vector<KeySpec> kStair = {{0, 0}, {1, 0}, {2, 1}, {3, 1}};
const std::vector<KeySpec> kStairSmooth = {{0, 0, 3}, {1, 0, 3}, {2, 1, 3}, {3, 1, 3}};
const std::vector<KeySpec> kStairCorners = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 1, 0}};
// A bend at key 1 with the slope 1 before it and 2 after it.
const std::vector<KeySpec> kBendFlag1 = {{0, 0}, {1, 1, 1}, {2, 3}};
const std::vector<KeySpec> kBendFlag2 = {{0, 0}, {1, 1, 2}, {2, 3}};
const std::vector<KeySpec> kBendFlagHigh = {{0, 0}, {1, 1, 0x101}, {2, 3}};

class InterpolationCases : public testing::TestWithParam<Case> {};

TEST_P(InterpolationCases, GivesExactValue) {
  const Case& c = GetParam();
  const ParameterStore store = makeStore();
  const std::vector<float> result = evaluateTrack(makeTrack(c.keys), c.x, c.kind, store);
  ASSERT_EQ(result.size(), 1u);
  EXPECT_EQ(result[0], c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, InterpolationCases,
    testing::Values(
        Case{"OneKeyStepBefore", {{2, 5}}, 0, -3, 5}, Case{"OneKeyLinearAfter", {{2, 5}}, 1, 9, 5},
        Case{"OneKeyCatmullAt", {{2, 5}}, 2, 2, 5}, Case{"OneKeyHermiteBefore", {{2, 5}}, 4, 1.5f, 5},
        Case{"OneKeyUnknownKind", {{2, 5}}, 9, 4, 5},
        // Two keys are always a straight line, extrapolated on both sides.
        Case{"TwoKeysCatmullInside", kTwoKeys, 2, 1, 2}, Case{"TwoKeysCatmullBefore", kTwoKeys, 2, -1, -2},
        Case{"TwoKeysCatmullAfter", kTwoKeys, 2, 6, 12}, Case{"TwoKeysCosineInside", kTwoKeys, 3, 1, 2},
        Case{"TwoKeysCosineBefore", kTwoKeys, 3, -1, -2}, Case{"TwoKeysCosineAfter", kTwoKeys, 3, 6, 12},
        Case{"TwoKeysHermiteInside", kTwoKeys, 4, 1, 2}, Case{"TwoKeysHermiteBefore", kTwoKeys, 4, -1, -2},
        Case{"TwoKeysHermiteAfter", kTwoKeys, 4, 6, 12}, Case{"TwoKeysUnknownHighKind", kTwoKeys, 7, 1, 2},
        Case{"TwoKeysUnknownNegativeKind", kTwoKeys, -1, 1, 0}, Case{"TwoKeysStepBefore", kTwoKeys, 0, -1, 0},
        // Before the first key of a longer track the line through keys 0 and 1.
        Case{"ThreeKeysCatmullBefore", kBendFlag1, 2, -1, -1},
        Case{"ThreeKeysLinearBefore", kBendFlag1, 4, -1, -1},
        // Step: an inner key's time starts the segment that begins there.
        Case{"StepAtInnerKey", kStair, 0, 2, 1}, Case{"StepJustBeforeKey", kStair, 0, 1.999f, 0},
        Case{"StepAtFirstKey", kStair, 0, 0, 0}, Case{"StepAfterLast", kStair, 0, 10, 1},
        Case{"LinearAfterLast", kBendFlag1, 1, 3, 5},
        // The smooth kinds on a stair, in the middle of the rise.
        Case{"CatmullMiddle", kStair, 2, 1.5f, 0.5f}, Case{"CosineMiddle", kStair, 3, 1.5f, 0.5f},
        Case{"HermiteSmoothMiddle", kStairSmooth, 4, 1.5f, 0.5f},
        // The smooth key 1 makes the curve dip below the flat start.
        Case{"HermiteSmoothDip", kStairSmooth, 4, 0.5f, -0.0625f},
        Case{"HermiteCornersAreLinear", kStairCorners, 4, 0.5f, 0.0f},
        Case{"HermiteCornersRise", kStairCorners, 4, 1.25f, 0.25f},
        // Flags 1: approached along the slope after the key, left along the
        // segment's own line. Flags 2: the other way round.
        Case{"HermiteFlag1Approach", kBendFlag1, 4, 0.5f, 0.375f},
        Case{"HermiteFlag1Leave", kBendFlag1, 4, 1.5f, 2.0f},
        Case{"HermiteFlag2Approach", kBendFlag2, 4, 0.5f, 0.5f},
        Case{"HermiteFlag2Leave", kBendFlag2, 4, 1.5f, 1.875f},
        // Flags are a byte: 0x101 is the byte 1.
        Case{"HermiteFlagsKeepLowByte", kBendFlagHigh, 4, 0.5f, 0.375f},
        // Beyond the last key the last segment's curve goes on: Catmull-Rom
        // repeats the end value as the next key, cosine and Hermite see a flat
        // slope after the end.
        Case{"CatmullAfterLast", kStair, 2, 4, 2}, Case{"CosineAfterLast", kStair, 3, 4, 2},
        Case{"HermiteSmoothAfterLast", kStairSmooth, 4, 4, 2},
        Case{"UnknownKindThreeKeys", kStair, 5, 1.5f, 0}, Case{"NegativeKindThreeKeys", kStair, -2, 1.5f, 0},
        // A coefficient that is not a number drops out on its own.
        Case{"CatmullNaNNeighbour", {{0, kNaN}, {1, 1}, {2, 3}, {3, 5}}, 2, 1.5f, 1.0f},
        Case{"CatmullNaNStart", {{0, 0}, {1, kNaN}, {2, 1}, {3, 1}}, 2, 1.5f, 0.25f}),
    [](const testing::TestParamInfo<Case>& caseInfo) { return caseInfo.param.name; });

TEST(EvaluateTrack, TrackWithoutKeysGivesDefaults) {
  const ParameterStore store = makeStore();
  Track track;
  track.parameter = 1;
  EXPECT_EQ(evaluateTrack(track, 3.0f, kHermite, store), (std::vector<float>{1.0f, 2.0f}));
}

TEST(EvaluateTrack, EveryKindPassesThroughEveryKeyPerComponent) {
  const ParameterStore store = makeStore();
  Track track;
  track.parameter = 1;
  const std::vector<float> times = {-1.0f, 0.5f, 2.0f, 2.25f, 6.0f};
  for (std::size_t k = 0; k < times.size(); ++k) {
    const float v = static_cast<float>(k);
    track.keys.push_back(Keyframe{times[k], static_cast<int32_t>(k % 4), {v * v - 3.0f, 10.0f - v}});
  }
  for (int32_t kind = 0; kind <= 4; ++kind) {
    for (std::size_t k = 0; k < times.size(); ++k) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " key " << k);
      EXPECT_EQ(evaluateTrack(track, times[k], kind, store), track.keys[k].values);
    }
  }
}

TEST(EvaluateTrack, AgreesWithSegmentEvaluation) {
  const ParameterStore store = makeStore();
  const Track track = makeTrack(kStairSmooth);
  for (float x = -2.0f; x < 5.0f; x += 0.375f) {
    const TrackSegment segment = locateSegment(track, x, kHermite);
    EXPECT_EQ(evaluateTrack(track, x, kHermite, store)[0], evaluateSegment(track, segment, x, 0)) << x;
  }
}

// Masked exactly as 32-bit wrapping arithmetic; computed apart from the code.
struct HashCase {
  float x;
  float y;
  uint32_t m;
};

TEST(LatticeHash, MatchesWrappedIntegerHash) {
  const HashCase cases[] = {{0, 0, 1376312589u},   {1, 0, 1757122681u},      {0, 1, 1701221769u},
                            {-1, 0, 777496993u},   {12345, -678, 64343049u}, {100000, 100000, 884876493u},
                            {0, 1234, 246095859u}, {0, -123, 1055794769u}};
  for (const HashCase& c : cases) {
    const float expected = 1.0f - static_cast<float>(c.m) * 0x1p-30f;
    EXPECT_EQ(latticeHash(c.x, c.y), expected) << c.x << ", " << c.y;
    EXPECT_GT(expected, -1.0f);
    EXPECT_LE(expected, 1.0f);
  }
}

TEST(ValueNoise, EqualsLatticeHashAtLatticePoints) {
  for (float y : {-123.0f, 0.0f, 1234.0f}) {
    for (float x = -20.0f; x <= 20.0f; x += 1.0f) {
      EXPECT_EQ(valueNoise(x, y), latticeHash(x, y)) << x << ", " << y;
    }
  }
}

TEST(ValueNoise, IsContinuousAcrossCells) {
  // A cosine blend of values in (-1, 1] changes by at most pi * step per step.
  const float step = 1.0f / 1024.0f;
  for (float y : {0.0f, 1234.0f}) {
    float previous = valueNoise(-5.0f, y);
    for (float x = -5.0f + step; x <= 5.0f; x += step) {
      const float current = valueNoise(x, y);
      ASSERT_LE(std::fabs(current - previous), 3.2f * step + 1e-6f) << x << ", " << y;
      previous = current;
    }
  }
}

TEST(CosineMix, EasesFromAToB) {
  EXPECT_EQ(cosineMix(2.0f, 6.0f, 0.0f), 2.0f);
  EXPECT_EQ(cosineMix(2.0f, 6.0f, 0.5f), 4.0f);
  EXPECT_EQ(cosineMix(2.0f, 6.0f, 1.0f), 6.0f);
  EXPECT_LT(cosineMix(2.0f, 6.0f, 0.25f), 3.0f);  // slower than linear at the start
}

TEST(ShakeNoise, SumsThreeOctaves) {
  // At x = 0 each octave sits on a lattice point of its own row.
  const float expected =
      static_cast<float>(0.51f * static_cast<double>(latticeHash(0, 0)) + latticeHash(0, 1234) +
                         0.2503f * static_cast<double>(latticeHash(0, -123)));
  EXPECT_EQ(shakeNoise(0.0f), expected);
  EXPECT_NE(shakeNoise(0.3f), shakeNoise(0.0f));
}

}  // namespace
}  // namespace timeline
