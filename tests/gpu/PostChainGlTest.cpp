// The fragment texts of the main post chain (spectral displacement, radial
// blur, the bloom blurs, streak, depth of field and lens ghosts), each drawn on its own over a small float target with hand-made
// inputs.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "gpu/ProgramLibrary.h"
#include "gpu/ShowPrograms.h"
#include "shaders/ShowUniforms.h"
#include "platform/GlEntryPoints.h"
#include "tests/gpu/ShaderCanvas.h"
#include "tests/support/GlTest.h"

namespace {

using testsupport::FloatCanvas;
using testsupport::FloatTexture;
using testsupport::Rgba;
namespace program = gpu::program;
namespace uniforms = shaders::uniforms;
namespace samplers = shaders::samplers;

class PostChainTest : public testsupport::GlTest {
 protected:
  // Builds the show's program (once per test, so every uniform starts at its
  // declared default) and makes it current.
  void use(int program) {
    if (!built_[static_cast<size_t>(program)]) {
      EXPECT_TRUE(testsupport::built(programs_.buildProgram(program)));
      built_[static_cast<size_t>(program)] = true;
    }
    programs_.useProgram(program);
  }

  gpu::ProgramLibrary programs_{gpu::showProgramSet()};
  std::vector<bool> built_ = std::vector<bool>(gpu::kProgramCount, false);
};

// Distinct values per pixel, HDR and fractional, alpha not 1.
std::vector<Rgba> pattern(int width, int height) {
  std::vector<Rgba> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      pixels.push_back({0.125f * static_cast<float>(x) + 0.01f, 3.5f * static_cast<float>(y) + 0.3f,
                        static_cast<float>((x * 7 + y * 3) % 11) / 11.0f, 0.2f + 0.05f * static_cast<float>(x)});
    }
  }
  return pixels;
}

void expectSameRgb(const Rgba& actual, const Rgba& expected, float tolerance, const char* what, size_t i) {
  EXPECT_NEAR(actual.r, expected.r, tolerance) << what << " pixel " << i;
  EXPECT_NEAR(actual.g, expected.g, tolerance) << what << " pixel " << i;
  EXPECT_NEAR(actual.b, expected.b, tolerance) << what << " pixel " << i;
}

TEST_F(PostChainTest, DisplacementAndRadialBlurCopyAtStrengthZeroAndOnlyTheRadialBlurDropsAlphaOtherwise) {
  const struct {
    int program;
    GLint strengthLocation;
    int imageUnit;
    bool keepsAlphaWhenActive;
  } cases[] = {{program::spectralDisplacement, uniforms::spectralDisplacement::strength,
                samplers::spectralDisplacement::image, true},
               {program::radialBlur, uniforms::radialBlur::strength, samplers::radialBlur::image, false}};
  constexpr int kSize = 16;
  const std::vector<Rgba> input = pattern(kSize, kSize);
  FloatTexture image(kSize, kSize, input);
  FloatTexture other(kSize, kSize, Rgba{9, 9, 9, 9});
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "program " << c.program);
    use(c.program);
    FloatCanvas canvas(kSize, kSize);
    canvas.setInverseResolution();
    std::vector<GLuint> inputs = {other.name(), other.name()};
    inputs[static_cast<size_t>(c.imageUnit)] = image.name();

    gl::Uniform1f(c.strengthLocation, 0.0f);
    canvas.draw(inputs);
    std::vector<Rgba> out = canvas.read();
    for (size_t i = 0; i < out.size(); ++i) {
      ASSERT_EQ(out[i].r, input[i].r) << "pixel " << i;
      ASSERT_EQ(out[i].g, input[i].g) << "pixel " << i;
      ASSERT_EQ(out[i].b, input[i].b) << "pixel " << i;
      ASSERT_EQ(out[i].a, input[i].a) << "pixel " << i;
    }

    gl::Uniform1f(c.strengthLocation, 2.0f);
    canvas.draw(inputs);
    out = canvas.read();
    for (size_t i = 0; i < out.size(); ++i) {
      ASSERT_EQ(out[i].a, c.keepsAlphaWhenActive ? input[i].a : 0.0f) << "pixel " << i;
    }
  }
}

// The blur's reach is a fixed share of the screen height: 12 texels of a
// 720-line screen at every pass scale, and 12 x H / 720 texels of the pass's
// own rows on a screen of H lines, whose rows are 720 / H times as high. An
// impulse shows the reach: it spreads over exactly 2n + 1 texels, and the
// weights are normalised.
TEST_F(PostChainTest, GaussianReachesTheSameShareOfTheScreenAtEveryScaleAndScreenHeight) {
  const struct {
    float screenHeight;
    float scale;
    int tapsPerSide;
  } cases[] = {{720, 1, 12}, {720, 2, 12}, {720, 4, 12}, {720, 8, 12}, {720, 32, 12},
               {360, 1, 6},  {360, 8, 6},  {1080, 1, 18}, {1080, 32, 18}, {180, 4, 3}};
  constexpr int kWidth = 64;
  constexpr int kCentre = 32;
  std::vector<Rgba> row(kWidth, Rgba{0, 0, 0, 0});
  row[kCentre] = {1, 2, 4, 0};
  FloatTexture impulse(kWidth, 1, row);
  use(program::bloomFullX);
  FloatCanvas canvas(kWidth, 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "screen height " << c.screenHeight << ", scale " << c.scale);
    // What a pass of this scale writes to location 1000 and 1002.
    gl::Uniform2f(uniforms::bloomFullX::inverseResolution, 1.0f / kWidth, 1.0f / (c.screenHeight / c.scale));
    gl::Uniform1f(uniforms::bloomFullX::scale, c.scale);
    canvas.draw({impulse.name()});
    const std::vector<Rgba> out = canvas.read();
    float sum = 0.0f;
    for (int x = 0; x < kWidth; ++x) {
      const bool reached = std::abs(x - kCentre) <= c.tapsPerSide;
      EXPECT_EQ(out[static_cast<size_t>(x)].r > 0.0f, reached) << "x " << x;
      EXPECT_EQ(out[static_cast<size_t>(x)].a, 1.0f) << "x " << x;
      sum += out[static_cast<size_t>(x)].r;
    }
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
  }
}

// A reach under one texel leaves no tap beside the centre (sigma 0): every
// program that runs the blur text copies its input, with alpha 1.
TEST_F(PostChainTest, GaussianWithoutTapsBesideTheCentreCopiesItsInput) {
  constexpr int kSize = 16;
  const std::vector<Rgba> input = pattern(kSize, kSize);
  FloatTexture image(kSize, kSize, input);
  // At 16 lines a radius r gives int(45 r) taps per side.
  const float radii[] = {0.0f, 0.02f};
  for (int blur : {program::bloomFullX, program::bloomFullY, program::bloomEighthX, program::bloomEighthY,
                   program::bloomThirtySecondX, program::bloomThirtySecondY}) {
    use(blur);
    FloatCanvas canvas(kSize, kSize);
    canvas.setInverseResolution();
    for (const float radius : radii) {
      SCOPED_TRACE(testing::Message() << "program " << blur << ", radius " << radius);
      gl::Uniform1f(uniforms::gaussianBlur::radius, radius);
      canvas.draw({image.name()});
      const std::vector<Rgba> out = canvas.read();
      for (size_t i = 0; i < out.size(); ++i) {
        ASSERT_EQ(out[i].r, input[i].r) << "pixel " << i;
        ASSERT_EQ(out[i].g, input[i].g) << "pixel " << i;
        ASSERT_EQ(out[i].b, input[i].b) << "pixel " << i;
        ASSERT_EQ(out[i].a, 1.0f) << "pixel " << i;
      }
    }
  }
}

// The streak is an unnormalised squared tent: at L = 100 its 201 weights add
// up to 0.006667; taps past the image's edge are left out, not clamped.
TEST_F(PostChainTest, StreakWeightsAddUpToTheTentSumAndTapsPastTheEdgeAreSkipped) {
  constexpr int kWidth = 256;
  const struct {
    int x;
    float sum;  // (L^2 + 2 * sum_{m<L} m^2) / L^4 over the taps inside
  } cases[] = {{128, 0.006667f}, {0, 0.0033835f}};
  FloatTexture ones(kWidth, 1, Rgba{1, 1, 1, 1});
  FloatTexture other(kWidth, 1, Rgba{5, 5, 5, 5});
  use(program::streak);
  FloatCanvas canvas(kWidth, 1);
  canvas.setInverseResolution();
  canvas.draw({other.name(), ones.name()});
  const std::vector<Rgba> out = canvas.read();
  for (const auto& c : cases) {
    EXPECT_NEAR(out[static_cast<size_t>(c.x)].r, c.sum, 2e-7f) << "x " << c.x;
    EXPECT_EQ(out[static_cast<size_t>(c.x)].a, 1.0f) << "x " << c.x;
  }
}

// The second depth of field pass's caption uniforms, with opacity 0 unless a test says otherwise.
constexpr GLint kCaptionLayer = uniforms::bokehSecond::captionLayer;
constexpr GLint kCaptionOpacity = uniforms::bokehSecond::captionOpacity;
constexpr GLint kCaptionLine = uniforms::bokehSecond::captionLine;

TEST_F(PostChainTest, DepthOfFieldWithALargestRadiusOfOneOrLessCopiesAndStillAddsTheOverlay) {
  constexpr int kSize = 16;
  const std::vector<Rgba> input = pattern(kSize, kSize);
  FloatTexture image(kSize, kSize, input);
  FloatTexture junk(kSize, kSize, Rgba{7, 7, 7, 7});
  FloatTexture overlay(kSize, kSize, Rgba{0.25f, 0.5f, 1.0f, 9.0f});
  for (const float largest : {1.0f, 0.5f, -3.0f}) {
    SCOPED_TRACE(testing::Message() << "largest radius " << largest);
    FloatCanvas canvas(kSize, kSize);
    use(program::bokehFirst);
    canvas.setInverseResolution();
    gl::Uniform1f(uniforms::bokehFirst::strength, 4.0f);  // strong defocus, which must not matter
    gl::Uniform1f(uniforms::bokehFirst::largestRadius, largest);
    canvas.draw({image.name()});
    std::vector<Rgba> out = canvas.read();
    for (size_t i = 0; i < out.size(); ++i) {
      ASSERT_EQ(out[i].r, input[i].r) << "first pass pixel " << i;
      ASSERT_EQ(out[i].g, input[i].g) << "first pass pixel " << i;
      ASSERT_EQ(out[i].b, input[i].b) << "first pass pixel " << i;
      ASSERT_EQ(out[i].a, input[i].a) << "first pass pixel " << i;
    }

    use(program::bokehSecond);
    canvas.setInverseResolution();
    gl::Uniform1f(uniforms::bokehSecond::largestRadius, largest);
    canvas.draw({image.name(), junk.name(), overlay.name()});
    out = canvas.read();
    for (size_t i = 0; i < out.size(); ++i) {
      ASSERT_EQ(out[i].r, input[i].r + 0.25f) << "second pass pixel " << i;
      ASSERT_EQ(out[i].g, input[i].g + 0.5f) << "second pass pixel " << i;
      ASSERT_EQ(out[i].b, input[i].b + 1.0f) << "second pass pixel " << i;
      ASSERT_EQ(out[i].a, input[i].a) << "second pass pixel " << i;
    }
  }
}

// With a blur on, a flat picture at one depth stays flat through both passes:
// the first pass premultiplies by the radius and the second divides it out.
TEST_F(PostChainTest, DepthOfFieldKeepsAFlatPictureFlat) {
  constexpr int kSize = 16;
  const Rgba flat{0.2f, 0.5f, 0.8f, 5.0f};  // depth 5, far behind the focus at 2
  FloatTexture image(kSize, kSize, flat);
  FloatTexture none(kSize, kSize, Rgba{0, 0, 0, 0});
  FloatCanvas first(kSize, kSize, 2);
  use(program::bokehFirst);
  first.setInverseResolution();
  gl::Uniform1f(uniforms::bokehFirst::strength, 300.0f);
  gl::Uniform1f(uniforms::bokehFirst::largestRadius, 6.0f);
  first.draw({image.name()});
  const std::vector<Rgba> average = first.read(0);
  const std::vector<Rgba> firstDirection = first.read(1);
  // Radius: |(5 - 2) / 2| x 300 texels of a 720-line picture, x 16 / 720 on
  // this 16-line one = 10, clamped to the largest radius 6.
  for (size_t i = 0; i < average.size(); ++i) {
    expectSameRgb(average[i], Rgba{0.2f * 6, 0.5f * 6, 0.8f * 6, 0}, 1e-5f, "average", i);
    ASSERT_NEAR(average[i].a, 6.0f, 1e-5f);
    ASSERT_NEAR(firstDirection[i].a, 6.0f, 1e-5f);
  }
  FloatTexture averageTexture(kSize, kSize, average);
  FloatTexture firstTexture(kSize, kSize, firstDirection);
  FloatCanvas second(kSize, kSize);
  use(program::bokehSecond);
  second.setInverseResolution();
  gl::Uniform1f(uniforms::bokehSecond::largestRadius, 6.0f);
  second.draw({averageTexture.name(), firstTexture.name(), none.name()});
  const std::vector<Rgba> out = second.read();
  for (size_t i = 0; i < out.size(); ++i) expectSameRgb(out[i], flat, 1e-5f, "second pass", i);
}

// A hand-made caption array of two 48 x 48 layers (12 lines of 4 texels):
// layer 0 is covered everywhere; layer 1 has letters in the left half of
// line 3 and in the right half of line 5.
class CaptionArray {
 public:
  static constexpr int kSize = 48;

  CaptionArray() {
    std::vector<Rgba> texels;
    for (int layer = 0; layer < 2; ++layer) {
      for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) texels.push_back({isLetter(layer, lineOfRow(y), x) ? 1.0f : 0.0f, 0, 0, 1});
      }
    }
    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D_ARRAY, name_);
    gl::TexStorage3D(GL_TEXTURE_2D_ARRAY, 1, GL_RGBA32F, kSize, kSize, 2);
    gl::TexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, 0, kSize, kSize, 2, GL_RGBA, GL_FLOAT, texels.data());
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
  }
  ~CaptionArray() { glDeleteTextures(1, &name_); }
  CaptionArray(const CaptionArray&) = delete;
  CaptionArray& operator=(const CaptionArray&) = delete;

  // Line 0 is at the top; rows count from the bottom.
  static int lineOfRow(int y) { return (kSize - 1 - y) / 4; }
  static bool isLetter(int layer, int line, int x) {
    return layer == 0 || (line == 3 && x < kSize / 2) || (line == 5 && x >= kSize / 2);
  }

  void bind() const {
    gl::ActiveTexture(GL_TEXTURE30);
    glBindTexture(GL_TEXTURE_2D_ARRAY, name_);
    gl::ActiveTexture(GL_TEXTURE0);
  }
  static void unbind() {
    gl::ActiveTexture(GL_TEXTURE30);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    gl::ActiveTexture(GL_TEXTURE0);
  }

 private:
  GLuint name_ = 0;
};

// On a square screen with centre (0.5, 0.5), scale 1 and no rotation the
// band is the top twelfth of the screen and shows the chosen line there;
// below it the layer's other lines must not show.
TEST_F(PostChainTest, CaptionPaintsTheChosenLinesLettersInsideTheBandOnly) {
  constexpr int kSize = CaptionArray::kSize;
  const struct {
    float opacity;
    int line;
  } cases[] = {{0.0f, 3}, {1.0f, 3}, {1.0f, 5}, {1.0f, 7}};
  CaptionArray captions;
  captions.bind();
  const Rgba grey{0.25f, 0.25f, 0.25f, 0.5f};
  FloatTexture picture(kSize, kSize, grey);
  FloatTexture none(kSize, kSize, Rgba{0, 0, 0, 0});
  use(program::bokehSecond);
  FloatCanvas canvas(kSize, kSize);
  canvas.setInverseResolution();
  gl::Uniform1f(kCaptionLayer, 1.0f);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "opacity " << c.opacity << ", line " << c.line);
    gl::Uniform1f(kCaptionOpacity, c.opacity);
    gl::Uniform1f(kCaptionLine, static_cast<float>(c.line));
    canvas.draw({picture.name(), none.name(), none.name()});
    const std::vector<Rgba> out = canvas.read();
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const bool inBand = y >= kSize - 4;
        const bool white = c.opacity > 0.0f && inBand && CaptionArray::isLetter(1, c.line, x);
        const Rgba expected = white ? Rgba{1, 1, 1, grey.a} : grey;
        const Rgba& p = out[static_cast<size_t>(y * kSize + x)];
        // Bilinear weights at texel centres may miss 0 and 1 by a rounding step.
        ASSERT_NEAR(p.r, expected.r, 1e-3f) << "x " << x << " y " << y;
        ASSERT_NEAR(p.g, expected.g, 1e-3f) << "x " << x << " y " << y;
        ASSERT_NEAR(p.b, expected.b, 1e-3f) << "x " << x << " y " << y;
        ASSERT_EQ(p.a, expected.a) << "x " << x << " y " << y;
      }
    }
  }
  CaptionArray::unbind();
}

std::array<float, 3> spectrum(float x) {
  return {0.5f + 0.5f * std::sin(x), 0.5f + 0.5f * std::sin(x + 3.1415f * 2.0f / 3.0f),
          0.5f + 0.5f * std::sin(x + 3.1415f * 4.0f / 3.0f)};
}

// A bright texel of the finer image comes back mirrored through the centre
// (1 - fract of the coordinate), tinted by the spectrum at its distance from
// the centre; the coarse image, below the 0.15 threshold everywhere, adds
// nothing.
TEST_F(PostChainTest, GhostsMirrorBrightPartsThroughTheCentreAboveTheThreshold) {
  constexpr int kSize = 32;
  constexpr int kBrightX = 4, kBrightY = 26;
  std::vector<Rgba> fine(kSize * kSize, Rgba{0, 0, 0, 0});
  fine[kBrightY * kSize + kBrightX] = {1.15f, 1.15f, 1.15f, 1.15f};
  FloatTexture fineTexture(kSize, kSize, fine);
  FloatTexture coarseTexture(kSize, kSize, Rgba{0.14f, 0.14f, 0.14f, 0.14f});
  use(program::lensGhosts);
  FloatCanvas canvas(kSize, kSize);
  canvas.setInverseResolution();
  canvas.draw({coarseTexture.name(), 0, fineTexture.name()});
  const std::vector<Rgba> out = canvas.read();

  const float ax = (kBrightX + 0.5f) / kSize, ay = (kBrightY + 0.5f) / kSize;
  const std::array<float, 3> tint = spectrum(20.0f * std::hypot(ax - 0.5f, ay - 0.5f));
  const Rgba& mirrored = out[static_cast<size_t>((kSize - 1 - kBrightY) * kSize + (kSize - 1 - kBrightX))];
  EXPECT_NEAR(mirrored.r, tint[0], 1e-4f);
  EXPECT_NEAR(mirrored.g, tint[1], 1e-4f);
  EXPECT_NEAR(mirrored.b, tint[2], 1e-4f);
  EXPECT_EQ(mirrored.a, 1.0f);
  const Rgba& unmirrored = out[static_cast<size_t>(kBrightY * kSize + kBrightX)];
  EXPECT_EQ(unmirrored.r + unmirrored.g + unmirrored.b, 0.0f);
}

}  // namespace
