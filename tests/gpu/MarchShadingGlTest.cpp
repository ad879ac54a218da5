// The closed-form parts of the ray-march shading model and sky, evaluated on
// the GPU and compared with the single-precision C++ reference. Results pass
// through exp2, pow, log, sin, cos and acos, which GLSL leaves without a
// precision requirement; the bounds are relative and stated per case.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "gpu/PassNode.h"
#include "gpu/ProgramLibrary.h"
#include "platform/GlEntryPoints.h"
#include "tests/gpu/MarchShadingReference.h"
#include "TestShaderUniforms.h"
#include "tests/gpu/ShaderCanvas.h"
#include "tests/gpu/TestShaders.h"
#include "tests/support/GlTest.h"

namespace {

using reference::Vec3;
using reference::Vec4;

namespace lib = testshaders::uniforms::lib_march_frag;
constexpr GLint kModeLocation = lib::mode;

enum Mode { kEnvBrdf = 0, kAreaLight, kSpot, kSky, kEnvironment, kFanCentre, kFanDirection };

class MarchShadingTest : public testsupport::GlTest {
 protected:
  static void SetUpTestSuite() {
    GlTest::SetUpTestSuite();
    set_ = new testsupport::TestProgramSet(std::vector<testsupport::TestProgram>{
        {testsupport::showText("vertex/fullscreen_plain.vert"), testshaders::text("lib_march.frag")}});
    programs_ = new gpu::ProgramLibrary(set_->programSet());
    EXPECT_TRUE(testsupport::built(programs_->buildAllPrograms()));
  }
  static void TearDownTestSuite() {
    delete programs_;
    delete set_;
  }

  static void use() { programs_->useProgram(0); }

  // Runs `mode` once per input point with the uniforms as set; one vec4 each.
  static std::vector<Vec4> evaluate(Mode mode, const std::vector<Vec4>& inputs) {
    use();
    gl::Uniform1i(kModeLocation, mode);
    std::vector<Vec4> results = testsupport::evaluatePoints(inputs);
    gl::UseProgram(0);
    return results;
  }

  static testsupport::TestProgramSet* set_;
  static gpu::ProgramLibrary* programs_;
};

testsupport::TestProgramSet* MarchShadingTest::set_ = nullptr;
gpu::ProgramLibrary* MarchShadingTest::programs_ = nullptr;

// |a - b| within `relative` of the larger magnitude, or `absolute`.
::testing::AssertionResult near(float a, float b, float relative, float absolute = 1e-6f) {
  const float bound = std::max(absolute, relative * std::max(std::fabs(a), std::fabs(b)));
  if (std::fabs(a - b) <= bound) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << a << " vs " << b << " (bound " << bound << ")";
}

Vec3 normalized(Vec3 v) {
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return {v[0] / l, v[1] / l, v[2] / l};
}

TEST_F(MarchShadingTest, EnvBrdfMatchesTheAnalyticFit) {
  std::vector<Vec4> inputs;
  for (int r = 0; r <= 20; ++r) {
    for (int v = 0; v <= 20; ++v) inputs.push_back({static_cast<float>(r) / 20.0f, static_cast<float>(v) / 20.0f, 0, 0});
  }
  const auto results = evaluate(kEnvBrdf, inputs);
  for (size_t i = 0; i < inputs.size(); ++i) {
    const auto expected = reference::envBRDF(inputs[i][0], inputs[i][1]);
    // exp2 may be off by a few ulp; A and B stay within [-0.1, 1.1].
    EXPECT_TRUE(near(results[i][0], expected[0], 1e-5f, 2e-6f)) << "A at roughness " << inputs[i][0] << " NoV " << inputs[i][1];
    EXPECT_TRUE(near(results[i][1], expected[1], 1e-5f, 2e-6f)) << "B at roughness " << inputs[i][0] << " NoV " << inputs[i][1];
  }
  // A mirror seen head-on reflects everything: A + B = 1.
  EXPECT_NEAR(results[20][0] + results[20][1], 1.0f, 0.02f);
}

struct AreaLightCase {
  const char* name;
  reference::AreaLight light;
};

class AreaLightTest : public MarchShadingTest, public ::testing::WithParamInterface<AreaLightCase> {};

TEST_P(AreaLightTest, MatchesTheRepresentativePointReference) {
  const reference::AreaLight& light = GetParam().light;
  use();
  gl::Uniform4f(lib::lightCentre, light.centre[0], light.centre[1], light.centre[2], light.radius);
  gl::Uniform4f(lib::lightAxis, light.axis[0], light.axis[1], light.axis[2], light.length);
  gl::Uniform4f(lib::lightColour, light.colour[0], light.colour[1], light.colour[2], light.intensity);
  for (const float roughness : {0.05f, 0.3f, 0.8f}) {
    for (const float f0 : {0.04f, 1.0f}) {
      const Vec3 n = normalized({0.1f, 1.0f, -0.2f});
      const Vec3 v = normalized({0.3f, 0.6f, 1.0f});
      use();
      gl::Uniform4f(lib::surfaceNormal, n[0], n[1], n[2], roughness);
      gl::Uniform4f(lib::surfaceView, v[0], v[1], v[2], f0);
      std::vector<Vec4> points;
      for (int z = -4; z <= 4; ++z) {
        for (int x = -4; x <= 4; ++x) points.push_back({0.7f * static_cast<float>(x), 0.05f * static_cast<float>(x + z), 0.7f * static_cast<float>(z), 0.0f});
      }
      const auto results = evaluate(kAreaLight, points);
      for (size_t i = 0; i < points.size(); ++i) {
        const reference::Surface surface{{points[i][0], points[i][1], points[i][2]}, n, v, {1, 0, 0}, {0, 1, 0},
                                         roughness, f0};
        const Vec3 expected = reference::areaLight(surface, light);
        // pow, log and the cosine integral: relative 2e-4.
        for (size_t c = 0; c < 2; ++c) {
          EXPECT_TRUE(near(results[i][c], expected[c], 2e-4f, 1e-6f))
              << GetParam().name << (c == 0 ? " diffuse" : " specular") << " at point " << i << " roughness "
              << roughness << " f0 " << f0;
        }
        EXPECT_TRUE(std::isfinite(results[i][0]) && std::isfinite(results[i][1])) << GetParam().name;
        EXPECT_GE(results[i][0], 0.0f) << GetParam().name;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, AreaLightTest,
    ::testing::Values(AreaLightCase{"point", {{1.0f, 4.0f, 0.5f}, {1, 0, 0}, 0.0f, 0.0f, {3.0f, 2.0f, 1.0f}, 2.0f}},
                      AreaLightCase{"sphere", {{1.0f, 4.0f, 0.5f}, {1, 1, 1}, 0.5f, 0.0f, {3.0f, 2.0f, 1.0f}, 2.0f}},
                      AreaLightCase{"tube", {{-0.5f, 3.0f, 1.0f}, {0.0f, 0.6f, 0.8f}, 0.0f, 2.0f, {1.0f, 2.0f, 3.0f}, 1.5f}}),
    [](const ::testing::TestParamInfo<AreaLightCase>& c) { return std::string(c.param.name); });

TEST_F(MarchShadingTest, PointLightFallsOffWithTheSquareOfTheDistance) {
  use();
  gl::Uniform4f(lib::lightCentre, 0.0f, 0.0f, 0.0f, 0.0f);
  gl::Uniform4f(lib::lightAxis, 1.0f, 0.0f, 0.0f, 0.0f);
  gl::Uniform4f(lib::lightColour, 1.0f, 1.0f, 1.0f, 1.0f);
  gl::Uniform4f(lib::surfaceNormal, 0.0f, 1.0f, 0.0f, 0.5f);
  gl::Uniform4f(lib::surfaceView, 0.0f, 1.0f, 0.0f, 0.0f);
  // Straight below the light, facing it: Burley at NoL = NoV = 1.
  const auto results = evaluate(kAreaLight, {{0.0f, -1.0f, 0.0f, 0.0f}, {0.0f, -2.0f, 0.0f, 0.0f}});
  EXPECT_NEAR(results[0][0] / results[1][0], 4.0f, 1e-4f);
}

TEST_F(MarchShadingTest, SpotProfileMatches) {
  std::vector<Vec4> inputs;
  for (int i = 0; i <= 400; ++i) inputs.push_back({-1.0f + static_cast<float>(i) / 200.0f, 0, 0, 0});
  const auto results = evaluate(kSpot, inputs);
  for (size_t i = 0; i < inputs.size(); ++i) {
    EXPECT_TRUE(near(results[i][0], reference::spot(inputs[i][0]), 2e-5f, 1e-6f)) << "spot(" << inputs[i][0] << ")";
  }
  // Brightest on the axis, a faint spill behind.
  EXPECT_GT(results.back()[0], 1.0f);
  EXPECT_LT(results.front()[0], 0.01f);
}

TEST_F(MarchShadingTest, SkyCompressesBelowTheHorizonAndPeaksAtTheSun) {
  const reference::Sky sky = reference::defaultSky();
  std::vector<Vec4> inputs;
  for (int e = -8; e <= 16; ++e) {
    for (int a = 0; a < 8; ++a) {
      const float elevation = 0.1f * static_cast<float>(e);
      const float azimuth = 0.785f * static_cast<float>(a);
      inputs.push_back({std::cos(elevation) * std::cos(azimuth), std::sin(elevation), std::cos(elevation) * std::sin(azimuth), 0});
    }
  }
  const auto results = evaluate(kSky, inputs);
  for (size_t i = 0; i < inputs.size(); ++i) {
    const Vec3 expected = reference::skyRadiance({inputs[i][0], inputs[i][1], inputs[i][2]}, sky);
    for (size_t c = 0; c < 3; ++c) {
      // acos feeds both angles; llvmpipe's is a polynomial fit, and the
      // results differ from the reference by up to 1e-3 relative.
      EXPECT_TRUE(near(results[i][c], expected[c], 2e-3f)) << "direction " << i << " channel " << c;
      EXPECT_GT(results[i][c], 0.0f) << "direction " << i << " channel " << c;
    }
  }
  // Elevations below 0.1 are compressed by x -> 0.01 / (0.2 - x), which
  // meets the identity at 0.1: the sky runs on smoothly into the compressed
  // part and reaches the horizon only in the limit (the grid above holds
  // directions down to -0.8).
  // The step across the seam is no larger than the same step just above it.
  std::vector<Vec4> seam;
  for (const float x : {0.099f, 0.101f, 0.103f}) seam.push_back({std::cos(x), std::sin(x), 0.0f, 0});
  const auto across = evaluate(kSky, seam);
  for (size_t c = 0; c < 3; ++c) {
    const float jump = std::fabs(across[1][c] - across[0][c]);
    const float above = std::fabs(across[2][c] - across[1][c]);
    EXPECT_LE(jump, 1.5f * above + 1e-3f * across[1][c]) << "channel " << c;
  }

  // Along the circle through the sun and the zenith the sun term peaks at
  // gamma = 0.
  const Vec3 sun = reference::sunDirection(sky);
  const Vec3 side = normalized({-sun[2], 0.0f, sun[0]});
  std::vector<Vec4> circle;
  for (int i = -20; i <= 20; ++i) {
    const float g = 0.01f * static_cast<float>(i);
    const float cg = std::cos(g), sg = std::sin(g);
    circle.push_back({sun[0] * cg + side[0] * sg, sun[1] * cg + side[1] * sg, sun[2] * cg + side[2] * sg, 0});
  }
  const auto around = evaluate(kSky, circle);
  for (size_t c = 0; c < 3; ++c) {
    size_t brightest = 0;
    for (size_t i = 0; i < around.size(); ++i) {
      if (around[i][c] > around[brightest][c]) brightest = i;
    }
    EXPECT_EQ(brightest, 20u) << "channel " << c;
  }
}

class EnvironmentLevelTest : public MarchShadingTest {
 protected:
  // Level i of the probe holds the constant colour (i, i^2, 1).
  void SetUp() override {
    MarchShadingTest::SetUp();
    glGenTextures(11, cubes_.data());
    for (int level = 0; level < 11; ++level) {
      gl::ActiveTexture(GL_TEXTURE10 + static_cast<GLenum>(level));
      glBindTexture(GL_TEXTURE_CUBE_MAP, cubes_[static_cast<size_t>(level)]);
      glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
      const float l = static_cast<float>(level);
      std::vector<float> colour;
      for (int t = 0; t < 16; ++t) colour.insert(colour.end(), {l, l * l, 1.0f, 1.0f});
      for (GLenum face = 0; face < 6; ++face) {
        glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, GL_RGBA16F, 4, 4, 0, GL_RGBA, GL_FLOAT, colour.data());
      }
    }
    gl::ActiveTexture(GL_TEXTURE0);
  }
  void TearDown() override {
    for (int level = 0; level < 11; ++level) {
      gl::ActiveTexture(GL_TEXTURE10 + static_cast<GLenum>(level));
      glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    }
    gl::ActiveTexture(GL_TEXTURE0);
    glDeleteTextures(11, cubes_.data());
    MarchShadingTest::TearDown();
  }
  std::array<GLuint, 11> cubes_{};
};

TEST_F(EnvironmentLevelTest, RoughnessPicksTwoNeighbouringLevels) {
  std::vector<Vec4> inputs;
  for (int i = -2; i <= 24; ++i) inputs.push_back({0.3f, -0.5f, 0.8f, static_cast<float>(i) / 20.0f});
  for (float r : {0.0f, 0.01f, 0.02f, 1.0f, 1.5f}) inputs.push_back({0.0f, 1.0f, 0.0f, r});
  const auto results = evaluate(kEnvironment, inputs);
  for (size_t i = 0; i < inputs.size(); ++i) {
    const float b = reference::environmentLevel(inputs[i][3], 11.0f);
    const float lower = std::min(std::floor(b), 9.0f);
    const float f = b - lower;
    // Levels lower and lower + 1 only: red is the level coordinate, green
    // mixes the squares of the two levels.
    EXPECT_NEAR(results[i][0], b, 2e-5f) << "roughness " << inputs[i][3];
    EXPECT_NEAR(results[i][1], (1.0f - f) * lower * lower + f * (lower + 1.0f) * (lower + 1.0f), 1e-4f)
        << "roughness " << inputs[i][3];
    EXPECT_NEAR(results[i][2], 1.0f, 1e-6f);
  }
  const size_t tail = inputs.size() - 5;
  EXPECT_NEAR(results[tail + 2][0], 0.2f, 1e-6f) << "roughness 0.02: levels 0 and 1 at fraction 0.2";
  EXPECT_NEAR(results[tail][0], 0.2f, 1e-6f) << "roughness below 0.02 is clamped";
  EXPECT_NEAR(results[tail + 3][0], 10.0f, 1e-6f) << "roughness 1: levels 9 and 10, all of 10";
  EXPECT_NEAR(results[tail + 4][0], 10.0f, 1e-6f);
}

struct FanCase {
  float halfCount;
  float outerWeight;
};

class FanRigTest : public MarchShadingTest, public ::testing::WithParamInterface<FanCase> {};

TEST_P(FanRigTest, PlacesAndFadesTheOutermostPair) {
  const FanCase& fan = GetParam();
  struct Setting {
    reference::FanRig rig;
    const char* name;
  };
  reference::FanRig turned;
  turned.halfCount = fan.halfCount;
  turned.spread = 0.5f;
  turned.tiltX = 0.3f;
  turned.tiltXY = -0.2f;
  turned.turnY = 0.7f;
  turned.aimPoint = {1.0f, 2.0f, 3.0f};
  turned.aimAmount = 0.4f;
  reference::FanRig plain;
  plain.halfCount = fan.halfCount;
  for (const Setting& setting : {Setting{plain, "plain"}, Setting{turned, "turned"}}) {
    const reference::FanRig& rig = setting.rig;
    use();
    gl::Uniform1f(lib::fanTiltX, rig.tiltX);
    gl::Uniform1f(lib::fanHalfCount, rig.halfCount);
    gl::Uniform1f(lib::fanSpread, rig.spread);
    gl::Uniform1f(lib::fanTurnY, rig.turnY);
    gl::Uniform1f(lib::fanTiltXY, rig.tiltXY);
    gl::Uniform3f(lib::fanAimPoint, rig.aimPoint[0], rig.aimPoint[1], rig.aimPoint[2]);
    gl::Uniform1f(lib::fanAimAmount, rig.aimAmount);
    const int h = static_cast<int>(rig.halfCount);
    std::vector<Vec4> lights;
    for (int k = -h; k <= h; ++k) lights.push_back({static_cast<float>(k), 0, 0, 0});
    const auto centres = evaluate(kFanCentre, lights);
    const auto directions = evaluate(kFanDirection, lights);
    ASSERT_EQ(lights.size(), static_cast<size_t>(2 * h + 1));
    for (size_t i = 0; i < lights.size(); ++i) {
      const int k = static_cast<int>(lights[i][0]);
      const reference::FanLight expected = reference::fanLight(rig, k);
      for (size_t c = 0; c < 3; ++c) {
        // sin and cos of angles up to pi, times a radius of about 130.
        EXPECT_NEAR(centres[i][c], expected.centre[c], 1e-4f) << setting.name << " light " << k;
        EXPECT_NEAR(directions[i][c], expected.direction[c], 2e-6f) << setting.name << " light " << k;
      }
      EXPECT_NEAR(centres[i][3], std::abs(k) == h ? fan.outerWeight : 1.0f, 1e-6f) << setting.name << " light " << k;
    }
  }
  // The plain rig: the inner lights sit a step of pi / (n - 0.5) apart on the
  // circle; the outermost pair keeps its place on a whole half count and is
  // pulled in by the missing fraction otherwise.
  const float n = fan.halfCount;
  const float step = 3.14159265f / (n - 0.5f);
  const float pull = std::clamp(static_cast<float>(static_cast<int>(n)) + 0.5f - n, 0.0f, 1.0f);
  const reference::FanLight outer = reference::fanLight(plain, static_cast<int>(n));
  const reference::FanLight inner = reference::fanLight(plain, 1);
  const float radius = 200.0f / 3.14159265f;
  EXPECT_NEAR(std::atan2(inner.centre[0] - 80.0f, inner.centre[2] - 1.5f), step, 1e-5f);
  const float outerAngle = std::atan2(outer.centre[0] - 80.0f, outer.centre[2] - 1.5f);
  const float expectedAngle = (static_cast<float>(static_cast<int>(n)) - pull) * step;
  EXPECT_NEAR(std::remainder(outerAngle - expectedAngle, 2.0f * 3.14159265f), 0.0f, 1e-5f) << "pulled by " << pull;
  EXPECT_NEAR(std::hypot(outer.centre[0] - 80.0f, outer.centre[2] - 1.5f), radius, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(HalfCounts, FanRigTest,
                         ::testing::Values(FanCase{12.0f, 0.0f}, FanCase{12.5f, 0.25f}, FanCase{12.2f, 0.04f}),
                         [](const ::testing::TestParamInfo<FanCase>& c) {
                           return c.param.halfCount == 12.0f ? "Whole" : c.param.halfCount == 12.5f ? "Half" : "Fifth";
                         });

}  // namespace
