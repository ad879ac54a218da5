// The march program's fan of lights is placed once a frame by its rig pass
// into a small float image. Lit through that image, a surface must receive
// the same light, base layer and clear coat, as when every pixel places every
// light itself; the image must hold one column per light of the half count
// the store gives, and the pass must leave the caller's framebuffer and
// viewport alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "gpu/ProgramLibrary.h"
#include "platform/GlEntryPoints.h"
#include "platform/Window.h"
#include "scenes/LightRig.h"
#include "SceneTestShaderUniforms.h"
#include "tests/gpu/ShaderCanvas.h"
#include "tests/scenes/StandInPrograms.h"
#include "tests/support/GlTest.h"
#include "timeline/ParameterStore.h"

namespace {

using testsupport::Rgba;
using Vec3 = std::array<float, 3>;

// The rig's uniforms in the order of their value slots.
struct Rig {
  // A label for failure messages; it is not uploaded.
  const char* name;
  // halfCount sets the rig image's width to 2 * int(halfCount) + 1 columns, but never fewer than
  // kSpotNoiseCells; for example 12.5 gives 25 columns. A fractional part weights a light, as the
  // centre-only case checks with weight 0.25.
  float tiltX, halfCount;
  Vec3 centre;
  float arcLength, spread, turnY, tiltXY, randomAmount, randomSeed;
  Vec3 aimPoint;
  float aimAmount;
  Vec3 colour;
  float intensity;
};

namespace rig = scenetestshaders::uniforms::fan_rig_frag;
// Each row gives a uniform location, its first value slot and its component count. The
// three-component vectors take three slots each, so slots 0 to 18 are used without gaps, in the
// same order as setRig's array.
const gpu::UniformBinding kRows[] = {
    {rig::fanTiltX, 0, 1},       {rig::fanHalfCount, 1, 1},  {rig::fanCentre, 2, 3},       {rig::fanArcLength, 5, 1},
    {rig::fanSpread, 6, 1},      {rig::fanTurnY, 7, 1},      {rig::fanTiltXY, 8, 1},       {rig::fanRandomAmount, 9, 1},
    {rig::fanRandomSeed, 10, 1}, {rig::fanAimPoint, 11, 3},  {rig::fanAimAmount, 14, 1},   {rig::fanColour, 15, 3},
    {rig::fanIntensity, 18, 1}};
// The last row starts at slot 18 with one component, so 19 slots.
constexpr int kSlots = 19;

// The show's arc over the bucket at a whole, a half and a fifth over half
// count; the same with the lights wandering at random, turned and aimed; a
// small fan; and the centre light alone at half count 0.5.
const Rig kRigs[] = {
    {"whole", 0, 12, {0, 6.5f, 8}, 4.3f, 1, 0, 0, 0, 0, {0, 0, 0}, 0, {1, 0.9f, 0.75f}, 100},
    {"half", 0, 12.5f, {0, 6.5f, 8}, 4.3f, 1, 0, 0, 0, 0, {0, 0, 0}, 0, {1, 0.9f, 0.75f}, 100},
    {"fifth", 0, 12.2f, {0, 6.5f, 8}, 4.3f, 1, 0, 0, 0, 0, {0, 0, 0}, 0, {1, 0.9f, 0.75f}, 100},
    {"wandering", 0.3f, 12.5f, {0, 6.5f, 8}, 20, 0.5f, 0.7f, -0.2f, 0.6f, 3.5f, {1, 0, 2}, 0.4f, {1, 1, 1}, 300},
    {"small", -0.4f, 3.7f, {1, 5, 2}, 6, 2, 0.1f, 0.3f, 0, 0, {0, 0, 0}, 0, {1, 1, 1}, 100},
    {"centre", 0, 0.5f, {0, 6.5f, 0}, 4.3f, 1, 0, 0, 0, 0, {0, 0, 0}, 0, {1, 1, 1}, 100},
};

class LightRigTest : public testsupport::GlTest {
 protected:
  static void SetUpTestSuite() {
    GlTest::SetUpTestSuite();
    set_ = new testsupport::TestProgramSet(
        std::vector<testsupport::TestProgram>{scenetest::fullscreen("fan_rig.frag")},
        std::vector<std::vector<gpu::UniformBinding>>{std::vector<gpu::UniformBinding>(std::begin(kRows), std::end(kRows))});
    programs_ = new gpu::ProgramLibrary(set_->programSet());
    EXPECT_TRUE(testsupport::built(programs_->buildAllPrograms()));
  }
  // The library is deleted before the program set it was built from.
  static void TearDownTestSuite() {
    delete programs_;
    delete set_;
  }

  void SetUp() override {
    GlTest::SetUp();
    // A single parameter of 19 components; setRig fills its slots 0 to 18.
    store_.addParameter(kSlots);
  }

  // Writes the rig into the store in slot order, then makes program 0 current before uploading its
  // bound uniforms so that they land on it.
  void setRig(const Rig& rig) {
    const float values[kSlots] = {rig.tiltX,       rig.halfCount,   rig.centre[0],    rig.centre[1],   rig.centre[2],
                                  rig.arcLength,   rig.spread,      rig.turnY,        rig.tiltXY,      rig.randomAmount,
                                  rig.randomSeed,  rig.aimPoint[0], rig.aimPoint[1],  rig.aimPoint[2], rig.aimAmount,
                                  rig.colour[0],   rig.colour[1],   rig.colour[2],    rig.intensity};
    for (int i = 0; i < kSlots; ++i) store_.valueAt(i) = values[i];
    programs_->useProgram(0);
    programs_->uploadBoundUniforms(0, store_);
  }

  static gpu::ProgramLibrary* programs_;
  static testsupport::TestProgramSet* set_;
  timeline::ParameterStore store_;
};

// Null until SetUpTestSuite runs.
gpu::ProgramLibrary* LightRigTest::programs_ = nullptr;
testsupport::TestProgramSet* LightRigTest::set_ = nullptr;

Vec3 normalized(Vec3 v) {
  const float l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  return {v[0] / l, v[1] / l, v[2] / l};
}

TEST_F(LightRigTest, LightsASurfaceAsThePerPixelRigDoes) {
  constexpr int kWidth = 16;
  constexpr int kHeight = 8;
  // A fixed seed makes the random surface points the same on every run.
  std::mt19937 random(44);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (const Rig& rig : kRigs) {
    std::vector<Rgba> points;
    for (int i = 0; i < kWidth * kHeight; ++i) {
      // Each point lies within 8 units of the rig centre in x and z and between 0 and 2 in y;
      // alpha is 0.
      points.push_back({rig.centre[0] + 8.0f * unit(random), 1.0f + unit(random), rig.centre[2] + 8.0f * unit(random), 0});
    }
    testsupport::FloatTexture input(kWidth, kHeight, points);
    setRig(rig);
    scenes::LightRigImage image;
    image.update(*programs_, 0, store_);
    // The "half" rig at 12.5 must give 25 columns, or kSpotNoiseCells if that is larger.
    ASSERT_EQ(image.width(), std::max(2 * static_cast<int>(rig.halfCount) + 1, scenes::kSpotNoiseCells)) << rig.name;

    const Vec3 n = normalized({0.1f, 1.0f, -0.2f});
    const Vec3 nc = normalized({0.3f, 1.0f, 0.1f});
    const Vec3 v = normalized({0.3f, 0.8f, 0.5f});
    programs_->useProgram(0);
    // Any pass index but the rig pass's: the surface is lit.
    gl::Uniform1f(rig::passIndex, static_cast<float>(shaders::march_pass::final));
    gl::Uniform3fv(rig::surfaceNormal, 1, n.data());
    gl::Uniform3fv(rig::coatNormal, 1, nc.data());
    gl::Uniform3fv(rig::viewDirection, 1, v.data());
    // Modes 0 and 1 give the base layer lit through the rig image and per pixel; modes 2 and 3
    // give the clear coat the same two ways. The check below pairs mode 2*layer with 2*layer+1.
    std::array<std::vector<Rgba>, 4> lit;
    for (int mode = 0; mode < 4; ++mode) {
      // Each mode draws into its own canvas and is read back before the next one starts.
      testsupport::FloatCanvas canvas(kWidth, kHeight);
      programs_->useProgram(0);
      gl::Uniform1i(rig::mode, mode);
      canvas.draw({input.name()});
      lit[static_cast<size_t>(mode)] = canvas.read();
    }
    float brightest = 0.0f;
    int mismatches = 0;
    // Stops after four mismatches to keep the failure output short.
    for (size_t i = 0; i < points.size() && mismatches < 4; ++i) {
      for (int layer = 0; layer < 2; ++layer) {
        const Rgba& once = lit[static_cast<size_t>(2 * layer)][i];
        const Rgba& perPixel = lit[static_cast<size_t>(2 * layer + 1)][i];
        const float a[3] = {once.r, once.g, once.b};
        const float b[3] = {perPixel.r, perPixel.g, perPixel.b};
        for (int c = 0; c < 3; ++c) {
          brightest = std::max(brightest, b[c]);
          // Relative tolerance of 1e-5 of the per-pixel value, with the scale floored at 1e-3, so
          // near-black channels must agree to within 1e-8.
          if (std::fabs(a[c] - b[c]) <= 1e-5f * std::max(1e-3f, std::fabs(b[c]))) continue;
          ++mismatches;
          ADD_FAILURE() << rig.name << (layer == 0 ? " base" : " coat") << " at point " << i << " channel " << c
                        << ": " << a[c] << " from the rig image, " << b[c] << " per pixel";
        }
      }
    }
    // Without this check, a fixture that is black both ways would pass trivially.
    EXPECT_GT(brightest, 0.0f) << rig.name << ": the fixture must be lit";
  }
}

TEST_F(LightRigTest, HalfCountOneHalfIsAQuarterWeightCentreLight) {
  setRig(kRigs[5]);
  scenes::LightRigImage image;
  image.update(*programs_, 0, store_);
  ASSERT_EQ(image.width(), scenes::kSpotNoiseCells) << "one light, and the noise's lattice cells";
  const std::vector<Rgba> texels = testsupport::readTexture(image.texture(), 0);
  // The image has kRigRows rows of kSpotNoiseCells texels: row 0 holds position with weight in
  // alpha, and texel kSpotNoiseCells opens row 1, which holds the direction.
  ASSERT_EQ(texels.size(), static_cast<size_t>(scenes::kSpotNoiseCells * scenes::kRigRows));
  EXPECT_FLOAT_EQ(texels[0].r, 0.0f) << "centre x: the light stands at the arc's middle";
  // 4.3 / pi ≈ 1.369, the radius of a half circle 4.3 long; the rig's centre z is 0.
  EXPECT_NEAR(texels[0].b, 4.3f / 3.14159265f, 1e-5f) << "centre z: one arc radius ahead";
  EXPECT_FLOAT_EQ(texels[0].a, 0.25f) << "weight fract(0.5) squared";
  EXPECT_NEAR(texels[scenes::kSpotNoiseCells].g, -1.0f, 1e-6f) << "pointing down";
}

TEST_F(LightRigTest, LeavesTheFramebufferAndViewportAndSkipsProgramsWithoutARig) {
  setRig(kRigs[0]);
  testsupport::FloatCanvas canvas(8, 4);
  GLint before[4] = {};
  // Odd viewport values make any reset to a full-target viewport detectable.
  glViewport(1, 2, 3, 4);
  glGetIntegerv(GL_VIEWPORT, before);
  scenes::LightRigImage image;
  image.update(*programs_, 0, store_);
  GLint after[4] = {};
  glGetIntegerv(GL_VIEWPORT, after);
  GLint framebuffer = -1;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
  // After update, the draw binding must be the screen framebuffer.
  EXPECT_EQ(static_cast<GLuint>(framebuffer), platform::screenFramebuffer());
  EXPECT_TRUE(std::equal(before, before + 4, after));

  scenes::LightRigImage none;
  // Index 1 is past this one-program set, so update leaves the image without a texture, and its
  // name reads 0.
  none.update(*programs_, 1, store_);
  EXPECT_EQ(none.texture(), 0u) << "an index outside the set has no rig";
}

}  // namespace
