// The shared shader library, evaluated on the GPU at many points and compared
// with the single-precision C++ reference. Integer results must match
// exactly. Floating-point results get tolerances that follow the GLSL
// precision rules: +, -, * and sqrt are as exact as in C++ here, division may
// be off by 2.5 ulp, and sin, cos, atan and acos have no precision
// requirement at all, so results that pass through them are compared with an
// absolute bound measured against llvmpipe and stated per case.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "gpu/PassNode.h"
#include "gpu/ProgramLibrary.h"
#include "platform/GlEntryPoints.h"
#include "tests/gpu/ShaderCanvas.h"
#include "tests/gpu/ShaderLibraryReference.h"
#include "TestShaderUniforms.h"
#include "tests/gpu/TestShaders.h"
#include "tests/support/GlTest.h"

namespace {

using reference::Vec2;
using reference::Vec3;
using reference::Vec4;
using Int4 = std::array<int32_t, 4>;

// Programs of the suite's set.
constexpr int kCommon = 0;
constexpr int kCommonSixDigit = 1;
constexpr int kScene = 2;
constexpr int kAccessor = 3;

// Every text of the set takes its mode at one place.
namespace fixtures = testshaders::uniforms;
constexpr GLint kModeLocation = fixtures::lib_common_frag::mode;
static_assert(fixtures::lib_common6_frag::mode == kModeLocation && fixtures::lib_scene_frag::mode == kModeLocation);
constexpr GLint kExtraLocation = fixtures::lib_scene_frag::extra;
constexpr int kRowWidth = testsupport::kPointRowWidth;

// A small deterministic generator for test points.
class Points {
 public:
  explicit Points(uint32_t seed) : state_(seed) {}
  uint32_t next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_;
  }
  float uniform(float low, float high) {
    return low + (high - low) * static_cast<float>(next() >> 8) / static_cast<float>(1u << 24);
  }

 private:
  uint32_t state_;
};

float ulp(float x) {
  const float a = std::fabs(x);
  return std::nextafter(a, INFINITY) - a;
}

class ShaderLibraryTest : public testsupport::GlTest {
 protected:
  static void SetUpTestSuite() {
    GlTest::SetUpTestSuite();
    const char* vertex = testsupport::showText("vertex/fullscreen_plain.vert");
    set_ = new testsupport::TestProgramSet(std::vector<testsupport::TestProgram>{
        {vertex, testshaders::text("lib_common.frag")},
        {vertex, testshaders::text("lib_common6.frag")},
        {vertex, testshaders::text("lib_scene.frag")},
        {vertex, testshaders::text("lib_accessor.frag")},
    });
    programs_ = new gpu::ProgramLibrary(set_->programSet());
    EXPECT_TRUE(testsupport::built(programs_->buildAllPrograms()));
  }
  static void TearDownTestSuite() {
    delete programs_;
    delete set_;
  }

  // Runs `mode` of `program` once per input point; returns one vec4 each.
  static std::vector<Vec4> evaluate(int program, int mode, const std::vector<Vec4>& floats,
                                    const std::vector<Int4>& ints = {}, Vec4 extra = {}) {
    programs_->useProgram(program);
    if (programs_->hasUniform(program, kModeLocation)) gl::Uniform1i(kModeLocation, mode);
    // Only the scene program declares `extra`; in the others location 2 is
    // a sampler's implicit location.
    if (program == kScene) gl::Uniform4f(kExtraLocation, extra[0], extra[1], extra[2], extra[3]);
    std::vector<Vec4> results = testsupport::evaluatePoints(floats, ints);
    gl::UseProgram(0);
    return results;
  }

  static testsupport::TestProgramSet* set_;
  static gpu::ProgramLibrary* programs_;
};

testsupport::TestProgramSet* ShaderLibraryTest::set_ = nullptr;
gpu::ProgramLibrary* ShaderLibraryTest::programs_ = nullptr;

int32_t joinHalves(const Vec4& v) {
  return static_cast<int32_t>(static_cast<uint32_t>(v[0]) | (static_cast<uint32_t>(v[1]) << 16));
}

TEST_F(ShaderLibraryTest, IntHashMatchesExactlyAndWrapsAround) {
  std::vector<Int4> inputs;
  for (int32_t n : {0, 1, -1, 2, 57, 12345, 65535, 65536, 1 << 18, 1 << 19, INT_MAX, INT_MIN, -123456789}) {
    inputs.push_back({n, 0, 0, 0});
  }
  Points points(7);
  while (inputs.size() < 512) inputs.push_back({static_cast<int32_t>(points.next()), 0, 0, 0});
  for (int program : {kCommon, kCommonSixDigit, kScene}) {
    const auto results = evaluate(program, 0, {}, inputs);
    for (size_t i = 0; i < inputs.size(); ++i) {
      const int32_t hash = joinHalves(results[i]);
      ASSERT_EQ(hash, reference::intHash(inputs[i][0])) << "program " << program << " n " << inputs[i][0];
      ASSERT_GE(hash, 0);
    }
  }
}

std::vector<Vec4> randomPoints(uint32_t seed, size_t count, float low, float high) {
  Points points(seed);
  std::vector<Vec4> result(count);
  for (Vec4& v : result) {
    for (float& c : v) c = points.uniform(low, high);
  }
  return result;
}

// Both copies of the common function set and the noise and colour library
// carry the hashes, the value noise and the heat ramp, each with its own
// constants; modes 1 to 3 evaluate them alike in all three test programs.
struct LibraryCopy {
  int program;
  const reference::CommonConstants* constants;
  const char* name;
};

class LibraryCopyTest : public ShaderLibraryTest, public ::testing::WithParamInterface<LibraryCopy> {};

// sin and cos of arguments within a few radians: llvmpipe stays within two
// ulp of 1.
constexpr float kSineTolerance = 2.5e-7f;

// valueNoise3D evaluates sin(cos(k) k): an absolute error e in cos(k) moves
// the sine's argument by k e, so the error grows with the lattice numbers.
// Observed on llvmpipe: 3.4e-8 per unit of k; the bound allows three times
// that.
float noiseTolerance(Vec3 p) {
  const float k = std::fabs(std::floor(p[0])) + 57.0f * std::fabs(std::floor(p[1])) +
                  21.0f * std::fabs(std::floor(p[2])) + 79.0f;
  return 1e-6f + 1e-7f * k;
}

TEST_P(LibraryCopyTest, CellHashesStayInRangeAndMatch) {
  const LibraryCopy& copy = GetParam();
  auto inputs = randomPoints(11, 4096, -300.0f, 300.0f);
  const auto results = evaluate(copy.program, 1, inputs);
  float highest = -1.0f;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const Vec3 p = {inputs[i][0], inputs[i][1], inputs[i][2]};
    const Vec3 expected = reference::cellHash3(p, *copy.constants);
    // Division by 2^30 is exact.
    ASSERT_EQ(results[i][0], expected[0]) << copy.name << " at " << i;
    ASSERT_GE(results[i][0], -0.5f);
    ASSERT_LT(results[i][0], 1.5f);
    highest = std::max(highest, results[i][0]);
    // mod(h / d, 1): a division off by up to 2.5 ulp of the quotient, seen
    // modulo 1 (a quotient just below an integer may wrap to just above).
    const float h = static_cast<float>(reference::intHash(reference::cellNumber(p)));
    const auto circular = [](float a, float b) {
      const float d = std::fabs(a - b);
      return std::min(d, 1.0f - d);
    };
    const float secondQuotient = h / copy.constants->cellHash3SecondDivisor;
    EXPECT_LE(circular(results[i][1], expected[1]), 3.0f * ulp(secondQuotient)) << copy.name << " at " << i;
    EXPECT_LE(circular(results[i][2], expected[2]), 3.0f * ulp(h / 23456.0f)) << copy.name << " at " << i;
    if (copy.program != kCommon) {
      // The exact copy has no cellHash; the six-digit divisor is not a power
      // of two.
      const float cell = reference::cellHash(p, *copy.constants);
      EXPECT_LE(std::fabs(results[i][3] - cell), 3.0f * ulp(cell + 0.5f)) << copy.name << " cellHash at " << i;
      EXPECT_GE(results[i][3], -0.5f);
      EXPECT_LT(results[i][3], 1.5f);
    }
  }
  EXPECT_GT(highest, 1.0f) << "cellHash3.x is not centred: it reaches up to 1.5";
}

TEST_P(LibraryCopyTest, NoiseAndHeatRampMatch) {
  const LibraryCopy& copy = GetParam();
  const auto noiseInputs = randomPoints(5, 1024, -8.0f, 8.0f);
  const auto noise = evaluate(copy.program, 2, noiseInputs);
  for (size_t i = 0; i < noiseInputs.size(); ++i) {
    const Vec3 p = {noiseInputs[i][0], noiseInputs[i][1], noiseInputs[i][2]};
    EXPECT_NEAR(noise[i][0], reference::valueNoise3D(p), noiseTolerance(p)) << copy.name << " at " << i;
    // The octaves run at a sixteenth of the scale and below: small lattice
    // numbers, small errors.
    EXPECT_NEAR(noise[i][1], reference::noiseFbm3(p, *copy.constants), 4e-6f) << copy.name << " at " << i;
  }

  std::vector<Vec4> ramp;
  for (int i = 0; i <= 400; ++i) ramp.push_back({-0.5f + static_cast<float>(i) / 200.0f, 0, 0, 0});
  const auto heat = evaluate(copy.program, 3, ramp);
  for (size_t i = 0; i < ramp.size(); ++i) {
    const Vec3 expected = reference::heatRamp(ramp[i][0], *copy.constants);
    EXPECT_EQ(heat[i][0], expected[0]) << "sqrt at " << ramp[i][0];
    EXPECT_EQ(heat[i][1], expected[1]) << "cube at " << ramp[i][0];
    EXPECT_NEAR(heat[i][2], expected[2], kSineTolerance) << "sine bump at " << ramp[i][0];
  }
}

INSTANTIATE_TEST_SUITE_P(Copies, LibraryCopyTest,
                         ::testing::Values(LibraryCopy{kCommon, &reference::kExactConstants, "common"},
                                           LibraryCopy{kCommonSixDigit, &reference::kSixDigitConstants, "six-digit"},
                                           LibraryCopy{kScene, &reference::kExactConstants, "noise-colour"}),
                         [](const ::testing::TestParamInfo<LibraryCopy>& copy) {
                           return copy.param.program == kCommon   ? "CommonSet"
                                  : copy.param.program == kScene ? "NoiseColour"
                                                                 : "SixDigitCopy";
                         });

TEST_F(ShaderLibraryTest, CommonSetHelpersMatch) {
  std::vector<Vec4> axis;
  Points points(3);
  for (int i = 0; i < 512; ++i) axis.push_back({points.uniform(-20.0f, 20.0f), 2.0f, 0, 0});
  const auto repeated = evaluate(kCommon, 4, axis);
  for (size_t i = 0; i < axis.size(); ++i) {
    const Vec2 expected = reference::repeatAxis(axis[i][0], axis[i][1]);
    EXPECT_EQ(repeated[i][0], expected[0]) << "repeatAxis(" << axis[i][0] << ")";
    EXPECT_EQ(repeated[i][1], expected[1]);
  }

  const auto colours = randomPoints(9, 256, -0.5f, 1.5f);
  const auto helpers = evaluate(kCommon, 5, colours);
  for (size_t i = 0; i < colours.size(); ++i) {
    const Vec3 c = {colours[i][0], colours[i][1], colours[i][2]};
    EXPECT_NEAR(helpers[i][0], reference::luminance(c), 2e-7f) << "luminance";
    EXPECT_EQ(helpers[i][1], std::max({c[0], c[1], c[2]})) << "maxComponent";
    EXPECT_EQ(helpers[i][2], std::clamp(colours[i][3], 0.0f, 1.0f)) << "saturate";
  }
}

TEST_F(ShaderLibraryTest, ValueNoiseHitsLatticeValuesAndIsContinuousAcrossCellBorders) {
  // At lattice points every fade is 0: the noise is sin(cos(k) k) of the
  // cell's own number, bit for bit what the same GPU computes directly.
  std::vector<Vec4> lattice;
  for (int z = -2; z <= 2; ++z) {
    for (int y = -3; y <= 3; ++y) {
      for (int x = -4; x <= 4; ++x) {
        const float k = static_cast<float>(x + 57 * y + 21 * z);
        lattice.push_back({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), k});
      }
    }
  }
  const auto atLattice = evaluate(kScene, 2, lattice);
  for (size_t i = 0; i < lattice.size(); ++i) {
    ASSERT_EQ(atLattice[i][0], atLattice[i][2]) << "lattice point " << i;
    EXPECT_NEAR(atLattice[i][0], reference::latticeValue(lattice[i][3]), 1e-6f + 1e-7f * std::fabs(lattice[i][3]));
  }

  // Either side of a cell border, along each axis in turn: the fade's slope
  // is at most pi / 2 and the corner values differ by at most 2, so 1e-3 to
  // either side moves the value by at most 2 pi 1e-3.
  Points points(21);
  std::vector<Vec4> pairs;
  for (int i = 0; i < 300; ++i) {
    Vec4 p = {points.uniform(-6.0f, 6.0f), points.uniform(-6.0f, 6.0f), points.uniform(-6.0f, 6.0f), 0.0f};
    const int axis = i % 3;
    p[static_cast<size_t>(axis)] = std::round(p[static_cast<size_t>(axis)]) - 1e-3f;
    pairs.push_back(p);
    p[static_cast<size_t>(axis)] += 2e-3f;
    pairs.push_back(p);
  }
  const auto across = evaluate(kScene, 2, pairs);
  for (size_t i = 0; i < pairs.size(); i += 2) {
    EXPECT_LE(std::fabs(across[i][0] - across[i + 1][0]), 2.0f * 3.14159265f * 1e-3f) << "border pair " << i / 2;
  }
}

TEST_F(ShaderLibraryTest, NoiseFbm3StaysWithinPlusMinusOne) {
  auto inputs = randomPoints(31, 4096, -20000.0f, 20000.0f);
  const auto near = randomPoints(32, 4096, -50.0f, 50.0f);
  inputs.insert(inputs.end(), near.begin(), near.end());
  const auto results = evaluate(kScene, 2, inputs);
  float lowest = 0.0f, highest = 0.0f;
  for (const Vec4& r : results) {
    ASSERT_GE(r[1], -1.0f);
    ASSERT_LE(r[1], 1.0f);
    ASSERT_GE(r[0], -1.0f);
    ASSERT_LE(r[0], 1.0f);
    lowest = std::min(lowest, r[1]);
    highest = std::max(highest, r[1]);
  }
  EXPECT_LT(lowest, -0.3f) << "the test points spread the values";
  EXPECT_GT(highest, 0.3f);
}

TEST_F(ShaderLibraryTest, JitterPointsFormCentredHammersleySets) {
  std::vector<Int4> inputs;
  for (int32_t i = 0; i < 64; ++i) inputs.push_back({i + 1000, 64, 0, 0});
  for (int32_t i = 0; i < 20; ++i) inputs.push_back({i, 10, 0, 0});
  for (int32_t i = 0; i < 20; ++i) inputs.push_back({i * 1234567, 7, 0, 0});
  const auto results = evaluate(kScene, 6, {}, inputs);
  for (size_t i = 0; i < inputs.size(); ++i) {
    const Vec2 expected =
        reference::jitterPoint(static_cast<uint32_t>(inputs[i][0]), static_cast<uint32_t>(inputs[i][1]));
    ASSERT_EQ(results[i][0], expected[0]) << "point " << inputs[i][0] << " of " << inputs[i][1];
    ASSERT_EQ(results[i][1], expected[1]) << "point " << inputs[i][0] << " of " << inputs[i][1];
  }
  // 64 consecutive indices: 64 distinct points whose x and y each take every
  // cell centre (2m + 1) / 64 - 1 once.
  std::set<std::pair<float, float>> distinct;
  std::set<float> xs, ys, centres;
  for (int m = 0; m < 64; ++m) centres.insert(static_cast<float>(2 * m + 1) / 64.0f - 1.0f);
  for (size_t i = 0; i < 64; ++i) {
    distinct.insert({results[i][0], results[i][1]});
    xs.insert(results[i][0]);
    ys.insert(results[i][1]);
  }
  EXPECT_EQ(distinct.size(), 64u);
  EXPECT_EQ(xs, centres);
  EXPECT_EQ(ys, centres);
}

TEST_F(ShaderLibraryTest, RepeatPolarFoldsIntoTheFirstSectorWithNonNegativeIndicesFromHalfTheCount) {
  std::vector<Vec4> inputs;
  Points points(41);
  for (float n : {5.0f, 6.0f, 8.0f}) {
    const float sector = 2.0f * 3.14159265f / n;
    for (int s = -static_cast<int>(n); s <= static_cast<int>(n); ++s) {
      // Away from sector borders, where atan's rounding could pick either side.
      const float angle = static_cast<float>(s) * sector + points.uniform(-0.4f, 0.4f) * sector;
      if (std::fabs(angle) >= 3.14159f) continue;
      const float r = points.uniform(0.5f, 3.0f);
      inputs.push_back({r * std::cos(angle), r * std::sin(angle), n, 0.0f});
    }
    // Just either side of the negative x axis: a sector centre for even
    // counts, a border for odd ones.
    inputs.push_back({-2.0f, 1e-3f, n, 0.0f});
    inputs.push_back({-2.0f, -1e-3f, n, 0.0f});
  }
  const auto results = evaluate(kScene, 7, inputs);
  for (size_t i = 0; i < inputs.size(); ++i) {
    const float n = inputs[i][2];
    const Vec3 expected = reference::repeatPolar({inputs[i][0], inputs[i][1]}, n);
    ASSERT_EQ(results[i][2], expected[2]) << "sector of point " << i << " for n " << n;
    EXPECT_NE(results[i][2], -n / 2.0f) << "the sector at half the count has a non-negative index";
    // atan, cos and sin: the folded point may turn by up to 4e-6 radians
    // (llvmpipe reaches 1.9e-6).
    const float r = std::hypot(inputs[i][0], inputs[i][1]);
    EXPECT_NEAR(results[i][0], expected[0], 4e-6f * r) << i;
    EXPECT_NEAR(results[i][1], expected[1], 4e-6f * r) << i;
  }
  for (size_t i = 0; i + 1 < inputs.size(); ++i) {
    const float n = inputs[i][2];
    if (inputs[i][0] != -2.0f || inputs[i + 1][0] != -2.0f) continue;
    if (static_cast<int>(n) % 2 == 0) {
      EXPECT_EQ(results[i][2], n / 2.0f) << "n " << n;
      EXPECT_EQ(results[i + 1][2], n / 2.0f) << "one index on both sides of the axis, n " << n;
    } else {
      EXPECT_EQ(results[i][2], std::floor(n / 2.0f));
      EXPECT_EQ(results[i + 1][2], -std::floor(n / 2.0f));
    }
  }
}

TEST_F(ShaderLibraryTest, RepeatAxisLimitedRepeatsTheOutermostCellBeyondItsRange) {
  // Size 2, cells -2 to 1; points avoid cell borders (odd integers).
  std::vector<Vec4> inputs;
  for (int i = -44; i <= 44; ++i) {
    if (i % 4 == 0 && (i / 4) % 2 != 0) continue;
    inputs.push_back({static_cast<float>(i) * 0.25f + 0.01f, 2.0f, -2.0f, 1.0f});
  }
  const auto results = evaluate(kScene, 8, inputs);
  for (size_t i = 0; i < inputs.size(); ++i) {
    const float p = inputs[i][0];
    const Vec2 expected = reference::repeatAxisLimited(p, 2.0f, -2.0f, 1.0f);
    ASSERT_EQ(results[i][0], expected[0]) << p;
    ASSERT_EQ(results[i][1], expected[1]) << p;
    const Vec2 plain = reference::repeatAxis(p, 2.0f);
    if (plain[1] >= -2.0f && plain[1] <= 1.0f) {
      EXPECT_EQ(results[i][0], plain[0]) << "cells in range are untouched: " << p;
    } else {
      EXPECT_EQ(results[i][1], std::clamp(plain[1], -2.0f, 1.0f)) << p;
      EXPECT_NEAR(results[i][0], p - 2.0f * results[i][1], 1e-5f) << "offset from the outermost cell: " << p;
    }
  }
}

TEST_F(ShaderLibraryTest, UnionColumnsMatchesForOddAndEvenCounts) {
  std::vector<Vec4> inputs;
  for (float n : {3.0f, 4.0f, 5.0f}) {
    for (int j = 0; j < 24; ++j) {
      for (int i = 0; i < 24; ++i) {
        inputs.push_back({-0.5f + 0.0625f * static_cast<float>(i) + 0.003f, -0.5f + 0.0625f * static_cast<float>(j) + 0.007f,
                          1.0f, n});
      }
    }
  }
  const auto results = evaluate(kScene, 9, inputs);
  for (size_t i = 0; i < inputs.size(); ++i) {
    const float expected = reference::unionColumns(inputs[i][0], inputs[i][1], inputs[i][2], inputs[i][3]);
    EXPECT_NEAR(results[i][0], expected, 2e-6f) << "a " << inputs[i][0] << " b " << inputs[i][1] << " n "
                                                 << inputs[i][3];
  }
  // Odd counts shift the columns along the seam by one radius: at the
  // seam's centre an odd count meets a gap where an even count has a column.
  const float a = 0.3f;
  const auto seam = evaluate(kScene, 9, {{a, a, 1.0f, 3.0f}, {a, a, 1.0f, 4.0f}});
  EXPECT_NEAR(seam[0][0], reference::unionColumns(a, a, 1.0f, 3.0f), 2e-6f);
  EXPECT_NE(seam[0][0], seam[1][0]);
}

TEST_F(ShaderLibraryTest, DistancePrimitivesMatch) {
  const auto inputs = randomPoints(51, 2048, -3.0f, 3.0f);
  const Vec4 cone = {1.0f, 2.0f, 0.0f, 0.0f};
  const auto cones = evaluate(kScene, 10, inputs, {}, cone);
  for (size_t i = 0; i < inputs.size(); ++i) {
    const Vec3 p = {inputs[i][0], inputs[i][1], inputs[i][2]};
    EXPECT_NEAR(cones[i][0], reference::sdCone(p, 1.0f, 2.0f), 2e-6f) << "sdCone at " << i;
  }
  // On the cone: apex, base rim and the middle of the slant are at distance 0.
  const auto onCone = evaluate(kScene, 10, {{0.0f, 2.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.5f, 0.0f}},
                               {}, cone);
  EXPECT_NEAR(onCone[0][0], 0.0f, 1e-6f);
  EXPECT_NEAR(onCone[1][0], 0.0f, 1e-6f);
  EXPECT_NEAR(onCone[2][0], 0.0f, 1e-6f);

  const Vec4 size = {1.0f, 0.5f, 0.75f, 0.0f};
  const auto shapes = evaluate(kScene, 12, inputs, {}, size);
  for (size_t i = 0; i < inputs.size(); ++i) {
    const Vec3 p = {inputs[i][0], inputs[i][1], inputs[i][2]};
    EXPECT_NEAR(shapes[i][0], reference::sdBox(p, {size[0], size[1], size[2]}), 2e-6f) << "sdBox at " << i;
    EXPECT_NEAR(shapes[i][1], reference::sdBox2D({p[0], p[1]}, {size[0], size[1]}), 2e-6f) << "sdBox2D at " << i;
    EXPECT_NEAR(shapes[i][2], reference::sdTorus(p, size[0], size[1]), 2e-6f) << "sdTorus at " << i;
    EXPECT_NEAR(shapes[i][3], reference::sdCappedCylinder(p, size[0], size[1]), 2e-6f) << "cylinder at " << i;
  }

  const Vec4 range = {-1.0f, 2.0f, 0.0f, 0.0f};
  const auto small = evaluate(kScene, 13, inputs, {}, range);
  for (size_t i = 0; i < inputs.size(); ++i) {
    const Vec4& v = inputs[i];
    EXPECT_NEAR(small[i][0], reference::linearStep(-1.0f, 2.0f, v[0]), 2e-7f) << "linearStep";
    EXPECT_EQ(small[i][1], v[1] * v[1]) << "square";
    EXPECT_NEAR(small[i][2], v[0] * v[0] + v[1] * v[1] + v[2] * v[2], 4e-6f) << "dot2";
    EXPECT_EQ(small[i][3], v[3] < 0.0f ? -1.0f : 1.0f) << "signNonZero";
  }
  const auto zeroSign = evaluate(kScene, 13, {{0.0f, 0.0f, 0.0f, 0.0f}}, {}, range);
  EXPECT_EQ(zeroSign[0][3], 1.0f) << "signNonZero(0) is 1";

  const Vec4 cell = {2.0f, 0.5f, 0.0f, 0.0f};
  const auto cells = evaluate(kScene, 14, inputs, {}, cell);
  for (size_t i = 0; i < inputs.size(); ++i) {
    const Vec4 expected = reference::repeatCell2({inputs[i][0], inputs[i][1]}, {cell[0], cell[1]});
    for (size_t c = 0; c < 4; ++c) EXPECT_EQ(cells[i][c], expected[c]) << "repeatCell2 at " << i;
  }
}

TEST_F(ShaderLibraryTest, ParameterAccessorReadsTheStorageBlockFromItsOffset) {
  EXPECT_TRUE(programs_->hasUniform(kAccessor, fixtures::lib_accessor_frag::parameterOffset));
  EXPECT_TRUE(programs_->hasUniform(kAccessor, gpu::kInverseResolutionLocation));
  std::vector<float> settings(11024);
  for (size_t i = 0; i < settings.size(); ++i) settings[i] = static_cast<float>(i) * 0.5f;
  GLuint buffer = 0;
  gl::GenBuffers(1, &buffer);
  gl::BindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
  gl::BufferData(GL_SHADER_STORAGE_BUFFER, static_cast<GLsizeiptr>(settings.size() * sizeof(float)), settings.data(),
                 GL_STATIC_DRAW);
  gl::BindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, buffer);
  programs_->useProgram(kAccessor);
  gl::Uniform1i(fixtures::lib_accessor_frag::parameterOffset, 100);
  gl::Uniform2f(gpu::kInverseResolutionLocation, 0.25f, 0.5f);

  const auto results = evaluate(kAccessor, 0, std::vector<Vec4>(kRowWidth));
  for (int x = 0; x < kRowWidth; ++x) {
    EXPECT_EQ(results[static_cast<size_t>(x)][0], static_cast<float>(100 + x) * 0.5f) << "paramAt(" << x << ")";
  }
  EXPECT_EQ(results[0][1], 0.25f);
  EXPECT_EQ(results[0][2], 0.5f);
  gl::BindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, 0);
  gl::DeleteBuffers(1, &buffer);
}

TEST_F(ShaderLibraryTest, ColourFunctionsMatch) {
  auto colours = randomPoints(61, 1024, 0.0f, 1.0f);
  for (const Vec4& c : std::vector<Vec4>{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0.5f, 0.5f, 0.5f, 0},
                                         {0, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 1, 0}, {1, 0, 1, 0}}) {
    colours.push_back(c);
  }
  const auto hsv = evaluate(kScene, 5, colours);
  for (size_t i = 0; i < colours.size(); ++i) {
    const Vec3 expected = reference::rgbToHsv({colours[i][0], colours[i][1], colours[i][2]});
    // Two divisions of up to 2.5 ulp each.
    for (size_t c = 0; c < 3; ++c) {
      EXPECT_NEAR(hsv[i][c], expected[c], 6.0f * ulp(std::max(expected[c], 1.0f))) << "rgbToHsv at " << i;
    }
    EXPECT_GE(hsv[i][0], 0.0f);
    EXPECT_LT(hsv[i][0], 1.0f);
  }
  // Primaries: hue 0, 1/3, 2/3 with full saturation; grey has none.
  const size_t primaries = colours.size() - 8;
  EXPECT_NEAR(hsv[primaries][0], 0.0f, 1e-6f);
  EXPECT_NEAR(hsv[primaries + 1][0], 1.0f / 3.0f, 1e-6f);
  EXPECT_NEAR(hsv[primaries + 2][0], 2.0f / 3.0f, 1e-6f);
  EXPECT_NEAR(hsv[primaries][1], 1.0f, 1e-6f);
  EXPECT_EQ(hsv[primaries + 3][1], 0.0f);

  std::vector<Vec4> ramp;
  for (int i = 0; i <= 400; ++i) ramp.push_back({-0.5f + static_cast<float>(i) / 200.0f, 0, 0, 0});
  const auto bright = evaluate(kScene, 4, ramp);
  for (size_t i = 0; i < ramp.size(); ++i) {
    const Vec3 expected = reference::heatRampBright(ramp[i][0]);
    for (size_t c = 0; c < 3; ++c) {
      EXPECT_NEAR(bright[i][c], expected[c], 2.5f * kSineTolerance) << "heatRampBright at " << ramp[i][0];
    }
  }

  const auto lum = evaluate(kScene, 15, colours);
  for (size_t i = 0; i < colours.size(); ++i) {
    EXPECT_NEAR(lum[i][0], reference::luminance({colours[i][0], colours[i][1], colours[i][2]}), 2e-7f);
    EXPECT_EQ(lum[i][1], std::max({colours[i][0], colours[i][1], colours[i][2], colours[i][3]}));
  }

  const auto noiseInputs = randomPoints(71, 512, -4.0f, 4.0f);
  const auto vec3Noise = evaluate(kScene, 11, noiseInputs);
  for (size_t i = 0; i < noiseInputs.size(); ++i) {
    const Vec3 p = {noiseInputs[i][0], noiseInputs[i][1], noiseInputs[i][2]};
    const Vec3 expected = reference::valueNoiseVec3(p);
    for (size_t c = 0; c < 3; ++c) {
      const float shift = c == 0 ? 0.0f : c == 1 ? 1234.0f : 4936.0f;
      EXPECT_NEAR(vec3Noise[i][c], expected[c], noiseTolerance({p[0] + shift, p[1] + shift, p[2] + shift}))
          << "valueNoiseVec3 at " << i;
    }
  }
}

}  // namespace
