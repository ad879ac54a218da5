// The caption programs and the caption build on a small fixture (the same
// pipeline at an eighth of the show's sizes).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "gpu/Failures.h"
#include "gpu/ProgramLibrary.h"
#include "gpu/RenderTarget.h"
#include "platform/GlEntryPoints.h"
#include "tests/support/GlTest.h"
#include "tests/text/CaptionLayerChecks.h"
#include "text/CaptionRecords.h"
#include "text/CaptionTextures.h"
#include "text/OutlineFont.h"

namespace {

using testsupport::GlTest;
using testsupport::Rgba;

// Each run builds a one-program set from the show's texts of showProgram, so that program sits at
// index 0 of its own library.
class CaptionProgramTest : public GlTest {
 protected:
  // Runs a program over a size x size half-float target reading `source`
  // (a size x size float texture) on unit 0.
  std::vector<Rgba> run(int showProgram, const std::vector<Rgba>& source, int size) {
    testsupport::TestProgramSet set(std::vector<testsupport::TestProgram>{testsupport::showProgram(showProgram)});
    gpu::ProgramLibrary programs(set.programSet());
    EXPECT_TRUE(testsupport::built(programs.buildProgram(0)));
    // Made first: creating a target leaves its own texture bound.
    gpu::RenderTarget target(size, size, 1, true);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    // The source is uploaded as 32-bit floats so NaN and negative values reach the program
    // unchanged.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, size, size, 0, GL_RGBA, GL_FLOAT, source.data());
    // Texel-exact, so that a NaN reaches only its own pixel.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    target.beginTarget();
    programs.useProgram(0);
    // Given identity matrices, this rectangle covers the whole target in clip coordinates.
    glRecti(-1, -1, 1, 1);
    gl::UseProgram(0);
    target.endTarget();
    glDeleteTextures(1, &texture);
    return testsupport::readTexture(target.colourTexture(0), 0);
  }
};

// NaN in red or in alpha turns a pixel opaque yellow while the others pass unchanged, the alpha of
// -2 included; exact equality holds since every expected value is exact in half float.
TEST_F(CaptionProgramTest, CopyTurnsNanIntoOpaqueYellow) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Rgba> source = {{0.25f, 0.5f, 0.75f, 1.0f}, {nan, 0.0f, 0.0f, 1.0f},
                                    {0.0f, 0.0f, 0.0f, nan},    {1.0f, 0.0f, 0.5f, -2.0f}};
  const std::vector<Rgba> out = run(text::kCaptionCopyProgram, source, 2);
  const Rgba yellow{1.0f, 1.0f, 0.0f, 1.0f};
  const Rgba expected[4] = {source[0], yellow, yellow, source[3]};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(out[i].r, expected[i].r) << i;
    EXPECT_EQ(out[i].g, expected[i].g) << i;
    EXPECT_EQ(out[i].b, expected[i].b) << i;
    EXPECT_EQ(out[i].a, expected[i].a) << i;
  }
}

// A constant input must come out the same everywhere whatever the resampling weights, a negative
// alpha such as a distance field's inside included; 1e-3 leaves room for rounding.
TEST_F(CaptionProgramTest, ResamplePreservesAConstantImage) {
  const Rgba constant{0.25f, 0.5f, 0.75f, -0.375f};
  const std::vector<Rgba> out = run(text::kCaptionResampleProgram, std::vector<Rgba>(32 * 32, constant), 32);
  for (const Rgba& p : out) {
    ASSERT_NEAR(p.r, constant.r, 1e-3f);
    ASSERT_NEAR(p.g, constant.g, 1e-3f);
    ASSERT_NEAR(p.b, constant.b, 1e-3f);
    ASSERT_NEAR(p.a, constant.a, 1e-3f);
  }
}

// The caption build as it was made with four-channel targets throughout: an
// 8-bit drawing, a half-float field that a distance-field caption replaces
// with single-precision RGBA (wrapping by repeat) for every later caption,
// and every layer read back whole. The lean build must give the same bytes.
std::vector<std::vector<testsupport::Rgba>> referenceLayers(const gpu::ProgramLibrary& programs,
                                                            const text::OutlineFont& font,
                                                            std::span<const text::CaptionRecord> captions,
                                                            const text::CaptionSizes& sizes) {
  gpu::RenderTarget field(sizes.field, sizes.field, 1, true);
  gpu::RenderTarget drawing(sizes.drawing, sizes.drawing, 1, false);
  gpu::RenderTarget layer(sizes.layer, sizes.layer, 1, true);
  std::vector<std::vector<testsupport::Rgba>> layers;
  for (const text::CaptionRecord& caption : captions) {
    drawing.beginTarget();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gl::UseProgram(0);
    // Cleared to black with alpha 1, so uncovered pixels carry no red.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (int i = 0; i < text::kCaptionLines; ++i) {
      const char* line = caption.lines[static_cast<size_t>(i)];
      if (line == nullptr || line[0] == '\0') continue;
      glDisable(GL_LIGHTING);
      glDisable(GL_TEXTURE_2D);
      glDisable(GL_DEPTH_TEST);
      glDisable(GL_BLEND);
      glMatrixMode(GL_MODELVIEW);
      glLoadIdentity();
      // glOrtho with top 0 and bottom 1280 gives caption space with y down, as checkCaptionLayer
      // measures it.
      glOrtho(0.0, 1280.0, 1280.0, 0.0, 0.0, 1000.0);
      glTranslatef(640.0f, 80.0f + 106.666664f * static_cast<float>(i), -100.0f);
      glScalef(106.666664f, -106.666664f, 100.0f);
      glColor3f(1.0f, 0.0f, 0.0f);
      text::drawText(font, line, true);
    }
    glFlush();
    drawing.endTarget();

    field.beginTarget();
    // The copy program writes the drawing into the field target, reading it with linear
    // minification.
    programs.useProgram(text::kCaptionCopyProgram);
    gl::ActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, drawing.colourTexture(0));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glRecti(-1, -1, 1, 1);
    // For a distance field, the red coverage is read while the field target is still bound, the
    // signed distance is computed on the CPU, and the field's storage is replaced by RGBA32F with
    // coverage in red and distance in alpha.
    if (caption.distanceField) {
      const int size = sizes.field;
      std::vector<float> coverage(static_cast<size_t>(size) * static_cast<size_t>(size));
      glPixelStorei(GL_PACK_ALIGNMENT, 4);
      glReadPixels(0, 0, size, size, GL_RED, GL_FLOAT, coverage.data());
      field.endTarget();
      const std::vector<float> alpha = text::signedDistanceAlpha(coverage, size, size);
      std::vector<float> image(coverage.size() * 4, 0.0f);
      for (size_t p = 0; p < coverage.size(); ++p) {
        image[4 * p] = coverage[p];
        image[4 * p + 3] = alpha[p];
      }
      glBindTexture(GL_TEXTURE_2D, field.colourTexture(0));
      glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
      glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, size, size, 0, GL_RGBA, GL_FLOAT, image.data());
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    } else {
      field.endTarget();
    }

    layer.beginTarget();
    // The resample program reads whatever field storage the last distance-field caption left, and
    // the whole layer is read back as RGBA floats before the target ends.
    programs.useProgram(text::kCaptionResampleProgram);
    glBindTexture(GL_TEXTURE_2D, field.colourTexture(0));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glRecti(-1, -1, 1, 1);
    gl::UseProgram(0);
    std::vector<testsupport::Rgba> pixels(static_cast<size_t>(sizes.layer) * static_cast<size_t>(sizes.layer));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, sizes.layer, sizes.layer, GL_RGBA, GL_FLOAT, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    layer.endTarget();
    layers.push_back(std::move(pixels));
  }
  // Both matrices go back to identity so later tests do not inherit the caption transform.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  return layers;
}

class CaptionBuildTest : public GlTest {
 protected:
  // Programs and font are made once per suite after the context opens, held by static pointers and
  // deleted in TearDownTestSuite.
  static void SetUpTestSuite() {
    GlTest::SetUpTestSuite();
    programs_ = new gpu::ProgramLibrary(gpu::showProgramSet());
    EXPECT_TRUE(testsupport::built(programs_->buildProgram(text::kCaptionCopyProgram)));
    EXPECT_TRUE(testsupport::built(programs_->buildProgram(text::kCaptionResampleProgram)));
    font_ = new text::OutlineFont("Corbel", text::GlyphStyle::Filled);
  }
  static void TearDownTestSuite() {
    delete font_;
    delete programs_;
  }
  static gpu::ProgramLibrary* programs_;
  static text::OutlineFont* font_;
};
gpu::ProgramLibrary* CaptionBuildTest::programs_ = nullptr;
text::OutlineFont* CaptionBuildTest::font_ = nullptr;

TEST_F(CaptionBuildTest, LayersFollowTheirCaptionsOnASmallFixture) {
  // The third size is the layer side, 160 here.
  const text::CaptionSizes sizes{640, 320, 160};
  const auto captions = text::showCaptionRecords();
  int progressCalls = 0;
  // An odd viewport is set first so the checks below can see the build restore it rather than
  // leave its own.
  glViewport(3, 4, 50, 60);
  const platform::Result<GLuint> built =
      text::buildCaptionTextures(*programs_, *font_, captions, [&] { ++progressCalls; }, sizes);
  ASSERT_TRUE(testsupport::built(built));
  const GLuint array = *built;
  // The progress callback runs once per caption.
  EXPECT_EQ(progressCalls, 3);
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(viewport[0], 3);
  EXPECT_EQ(viewport[3], 60);

  ASSERT_NE(array, 0u);
  glBindTexture(GL_TEXTURE_2D_ARRAY, array);
  GLint format = 0, width = 0, depth = 0, wrapS = 0, wrapT = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_DEPTH, &depth);
  glGetTexParameteriv(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, &wrapS);
  glGetTexParameteriv(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, &wrapT);
  glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
  // The array is single-precision RGBA, clamped across and repeating vertically.
  EXPECT_EQ(format, GL_RGBA32F);
  EXPECT_EQ(width, sizes.layer);
  EXPECT_EQ(depth, 3);
  EXPECT_EQ(wrapS, GL_CLAMP_TO_EDGE);
  EXPECT_EQ(wrapT, GL_REPEAT);

  // Every layer must pass the same checks as the full-size build.
  for (int k = 0; k < 3; ++k) {
    const auto pixels = texttest::readLayer(array, k, sizes.layer);
    texttest::checkCaptionLayer(pixels, sizes.layer, captions[static_cast<size_t>(k)], k);
  }
  glDeleteTextures(1, &array);
}

TEST_F(CaptionBuildTest, LayersAreTheBytesOfTheFourChannelBuild) {
  // Captions without a distance field before and after one with it, and a
  // distance field after another: each state the field passes through.
  const auto show = text::showCaptionRecords();
  // These asserts keep the order below meaningful should the show's captions change which one
  // carries a distance field.
  ASSERT_FALSE(show[2].distanceField);
  ASSERT_TRUE(show[0].distanceField);
  const std::vector<text::CaptionRecord> captions = {show[2], show[0], show[2], show[1]};
  const text::CaptionSizes sizes{640, 320, 160};
  const platform::Result<GLuint> built = text::buildCaptionTextures(*programs_, *font_, captions, {}, sizes);
  ASSERT_TRUE(testsupport::built(built));
  const GLuint array = *built;
  ASSERT_NE(array, 0u);
  const auto expected = referenceLayers(*programs_, *font_, captions, sizes);
  for (int k = 0; k < static_cast<int>(captions.size()); ++k) {
    const auto pixels = texttest::readLayer(array, k, sizes.layer);
    const auto& want = expected[static_cast<size_t>(k)];
    ASSERT_EQ(pixels.size(), want.size());
    size_t differing = 0;
    for (size_t p = 0; p < pixels.size(); ++p) {
      // memcmp compares bits, so matching NaNs pass while 0 against -0 counts as a difference.
      if (std::memcmp(&pixels[p], &want[p], sizeof(testsupport::Rgba)) != 0) ++differing;
    }
    EXPECT_EQ(differing, 0u) << "layer " << k;
  }
  glDeleteTextures(1, &array);
}

TEST_F(CaptionBuildTest, AnArrayThatCannotBeAllocatedIsAnErrorWithItsSize) {
  // One empty caption more than an array may have layers, at tiny sizes.
  GLint most = 0;
  // Reading the driver's limit makes the count exceed it by one on any hardware.
  glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &most);
  const std::vector<text::CaptionRecord> captions(static_cast<size_t>(most) + 1, text::CaptionRecord{});
  // Sizes {8, 4, 2} keep each layer 2 x 2, so only the layer count can make the allocation fail,
  // and the message names that count and size.
  const platform::Result<GLuint> built = text::buildCaptionTextures(*programs_, *font_, captions, {}, {8, 4, 2});
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error().what, "the caption array of " + std::to_string(most + 1) +
                                    " layers of 2 x 2 cannot be allocated (format GL_RGBA32F, GL error 0x501)");
  // takeFailure must find nothing: the failure comes back in the result, not as a recorded GPU
  // failure.
  EXPECT_FALSE(gpu::takeFailure()) << "the stages' own images were made";
}

TEST_F(CaptionBuildTest, NoCaptionsGiveNoTexture) {
  // An empty caption list succeeds with texture name 0 rather than an empty array.
  const platform::Result<GLuint> built = text::buildCaptionTextures(*programs_, *font_, {}, {}, {640, 320, 160});
  ASSERT_TRUE(testsupport::built(built));
  EXPECT_EQ(*built, 0u);
}

}  // namespace
