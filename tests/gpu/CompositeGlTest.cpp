// The final composite (program 17) drawn over a small float target: what the
// added images, the tone curve, the grading steps and the fade do, and the
// cost-map view against a map written the way the ray-march passes write it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "gpu/CostMap.h"
#include "gpu/ProgramLibrary.h"
#include "platform/GlEntryPoints.h"
#include "tests/gpu/ShaderCanvas.h"
#include "tests/gpu/TestShaders.h"
#include "tests/support/GlTest.h"

namespace {

using testsupport::FloatCanvas;
using testsupport::FloatTexture;
using testsupport::Rgba;

constexpr int kComposite = 17;
constexpr int kSize = 16;

// Settings of program 17 the tests change.
constexpr GLint kTime = 0;
constexpr GLint kExposure = 805;
constexpr GLint kGrain = 810;
constexpr GLint kFadeColour = 815;
constexpr GLint kTintA = 829, kTintB = 830, kSplitAngle = 831, kSplitAmount = 832;
constexpr GLint kToneExponent = 930, kWhitePoint = 937;
constexpr GLint kCostMapScale = 990, kDebugView = 991;
// The weights of the added images: streak, bloom full, eighth, thirty-second, ghosts.
constexpr std::array<GLint, 5> kWeights = {809, 816, 817, 818, 811};

// The default filmic curve in single precision.
float filmic(float v) {
  const float A = 0.15f, B = 0.40f, C = 0.16f, D = 1.0f, E = 0.025f, F = 0.25f;
  return (v * (A * v + C * B) + D * E) / (v * (A * v + B) + D * F) - E / F;
}

float srgb(float c) { return c < 0.0031308f ? 12.92f * c : 1.055f * std::pow(std::abs(c), 1.0f / 2.4f) - 0.055f; }

class CompositeTest : public testsupport::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    EXPECT_TRUE(testsupport::built(programs_.buildProgram(kComposite)));
    programs_.createSharedImages();
    gpu::clearCostMap(programs_);
    programs_.useProgram(kComposite);
    canvas_.setInverseResolution();
  }

  // Draws with the main image on unit 2 and `others` on units 0, 3, 4, 5, 7.
  std::vector<Rgba> draw(GLuint mainImage, GLuint others = 0) {
    programs_.useProgram(kComposite);
    programs_.bindSharedImage1();
    canvas_.draw({others, others, mainImage, others, others, others, others, others});
    return canvas_.read();
  }

  gpu::ProgramLibrary programs_{gpu::showProgramSet()};
  FloatCanvas canvas_{kSize, kSize};
};

// Main-image values from black to beyond the white point.
std::vector<Rgba> ramp() {
  std::vector<Rgba> pixels;
  for (int i = 0; i < kSize * kSize; ++i) {
    const float v = 12.0f * static_cast<float>(i) / (kSize * kSize);
    pixels.push_back({v, 0.5f * v, 0.01f * static_cast<float>(i % 7), 1});
  }
  return pixels;
}

TEST_F(CompositeTest, WeightsZeroAndExposureOneReduceItToTheCurveGrainAndEncodingOfTheMainImage) {
  const std::vector<Rgba> main = ramp();
  FloatTexture mainImage(kSize, kSize, main);
  FloatTexture bright(kSize, kSize, Rgba{50, 40, 30, 1});
  for (GLint weight : kWeights) gl::Uniform1f(weight, 0.0f);
  gl::Uniform1f(kExposure, 1.0f);
  gl::Uniform1f(kTime, 3.25f);
  const std::vector<Rgba> withOthers = draw(mainImage.name(), bright.name());
  const std::vector<Rgba> alone = draw(mainImage.name());
  for (size_t i = 0; i < alone.size(); ++i) {
    ASSERT_EQ(withOthers[i].r, alone[i].r) << "pixel " << i;
    ASSERT_EQ(withOthers[i].g, alone[i].g) << "pixel " << i;
    ASSERT_EQ(withOthers[i].b, alone[i].b) << "pixel " << i;
  }

  // Without grain what is left is the curve, normalised at the white point 8,
  // and the encoding (the grading steps keep colours within (0, 1)).
  gl::Uniform1f(kGrain, 0.0f);
  const std::vector<Rgba> out = draw(mainImage.name(), bright.name());
  for (size_t i = 0; i < out.size(); ++i) {
    const float channels[3] = {main[i].r, main[i].g, main[i].b};
    const float actual[3] = {out[i].r, out[i].g, out[i].b};
    for (int k = 0; k < 3; ++k) {
      const float toned = std::clamp(filmic(channels[k]) / filmic(8.0f), 0.000001f, 0.9999f);
      ASSERT_NEAR(actual[k], srgb(toned), 2e-5f) << "pixel " << i << " channel " << k;
    }
  }
}

TEST_F(CompositeTest, TheWhitePointMapsToOne) {
  const struct {
    float whitePoint, exponent, input;
  } cases[] = {{8.0f, 1.0f, 8.0f}, {3.0f, 1.0f, 3.0f}, {9.0f, 2.0f, 3.0f}};
  gl::Uniform1f(kGrain, 0.0f);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "white point " << c.whitePoint << ", exponent " << c.exponent);
    FloatTexture mainImage(kSize, kSize, Rgba{c.input, c.input, c.input, 1});
    gl::Uniform1f(kWhitePoint, c.whitePoint);
    gl::Uniform1f(kToneExponent, c.exponent);
    const Rgba p = draw(mainImage.name())[0];
    // The split tone's clamp holds colours at 0.9999 at most.
    EXPECT_NEAR(p.r, 1.0f, 1e-4f);
    EXPECT_NEAR(p.g, 1.0f, 1e-4f);
    EXPECT_NEAR(p.b, 1.0f, 1e-4f);
  }
}

TEST_F(CompositeTest, SplitToneAmountZeroChangesNothingAndANegativeAmountReversesTheDirection) {
  FloatTexture mainImage(kSize, kSize, Rgba{0.6f, 0.6f, 0.6f, 1});
  gl::Uniform1f(kGrain, 0.0f);
  const std::vector<Rgba> neutral = draw(mainImage.name());
  gl::Uniform3f(kTintA, 0.4f, 1.0f, 2.5f);
  gl::Uniform3f(kTintB, 2.5f, 1.0f, 0.4f);
  gl::Uniform1f(kSplitAngle, 0.0f);  // left to right

  gl::Uniform1f(kSplitAmount, 0.0f);
  const std::vector<Rgba> amountZero = draw(mainImage.name());
  for (size_t i = 0; i < neutral.size(); ++i) {
    ASSERT_EQ(amountZero[i].r, neutral[i].r) << "pixel " << i;
    ASSERT_EQ(amountZero[i].g, neutral[i].g) << "pixel " << i;
    ASSERT_EQ(amountZero[i].b, neutral[i].b) << "pixel " << i;
  }

  gl::Uniform1f(kSplitAmount, 1.0f);
  const std::vector<Rgba> forward = draw(mainImage.name());
  gl::Uniform1f(kSplitAmount, -1.0f);
  const std::vector<Rgba> reversed = draw(mainImage.name());
  EXPECT_GT(forward[0].b, forward[kSize - 1].b + 0.1f) << "the tone runs across the screen";
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const Rgba& a = reversed[static_cast<size_t>(y * kSize + x)];
      const Rgba& b = forward[static_cast<size_t>(y * kSize + (kSize - 1 - x))];
      ASSERT_NEAR(a.r, b.r, 1e-6f) << "x " << x << " y " << y;
      ASSERT_NEAR(a.g, b.g, 1e-6f) << "x " << x << " y " << y;
      ASSERT_NEAR(a.b, b.b, 1e-6f) << "x " << x << " y " << y;
    }
  }
}

TEST_F(CompositeTest, FadeToOpaqueBlackGivesBlack) {
  FloatTexture bright(kSize, kSize, Rgba{5, 3, 1, 1});
  gl::Uniform4f(kFadeColour, 0.0f, 0.0f, 0.0f, 1.0f);
  gl::Uniform1f(kTime, 7.5f);
  for (const Rgba& p : draw(bright.name(), bright.name())) {
    ASSERT_EQ(p.r, 0.0f);
    ASSERT_EQ(p.g, 0.0f);
    ASSERT_EQ(p.b, 0.0f);
  }
}

// View 9 shows each 4 x 8 tile's cell of the cost map through the heat ramp
// (red = sqrt(value / scale)): zero where nothing was written, one value over
// the whole tile where something was, and zero again once the map is cleared
// after the composite.
TEST_F(CompositeTest, CostMapViewShowsOneValuePerTileAndZeroWhereNothingWasWritten) {
  const char* vertex = testsupport::showText("vertex/fullscreen.vert");
  testsupport::TestProgramSet writerSet(
      std::vector<testsupport::TestProgram>{{vertex, testshaders::text("cost_writer.frag")}});
  gpu::ProgramLibrary writer(writerSet.programSet());
  EXPECT_TRUE(testsupport::built(writer.buildProgram(0)));
  writer.useProgram(0);
  programs_.bindSharedImage1();
  FloatCanvas scratch(kSize, kSize);
  scratch.draw({});
  gl::MemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT);

  std::array<std::array<int, 2>, 4> tileMax{};
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      if (x / 4 == 1) continue;
      int& m = tileMax[static_cast<size_t>(x / 4)][static_cast<size_t>(y / 8)];
      m = std::max(m, (x * 7 + y * 13) % 50 + 1);
    }
  }

  FloatTexture black(kSize, kSize, Rgba{0, 0, 0, 1});
  programs_.useProgram(kComposite);
  gl::Uniform1f(kDebugView, 9.0f);
  gl::Uniform1f(kCostMapScale, 50.0f);
  const std::vector<Rgba> shown = draw(black.name());
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const int m = tileMax[static_cast<size_t>(x / 4)][static_cast<size_t>(y / 8)];
      const Rgba& p = shown[static_cast<size_t>(y * kSize + x)];
      ASSERT_NEAR(p.r, std::sqrt(static_cast<float>(m) / 50.0f), 1e-6f) << "x " << x << " y " << y;
      if (m == 0) {
        ASSERT_EQ(p.g + p.b, 0.0f) << "x " << x << " y " << y;
      }
    }
  }

  gpu::clearCostMap(programs_);
  for (const Rgba& p : draw(black.name())) {
    ASSERT_EQ(p.r + p.g + p.b, 0.0f);
  }
}

}  // namespace
