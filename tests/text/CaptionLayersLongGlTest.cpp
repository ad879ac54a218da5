// The show's three captions built at full size, as start-up builds them.
// Writes caption-layer-K.png (coverage left, distance right) beside the test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

#include "gpu/ProgramLibrary.h"
#include "tests/support/GlTest.h"
#include "tests/text/CaptionLayerChecks.h"
#include "text/CaptionTextures.h"

namespace {

using testsupport::GlTest;

class CaptionLayersFullSize : public GlTest {};

TEST_F(CaptionLayersFullSize, ShowCaptionsBuildIntoTheirLayers) {
  gpu::ProgramLibrary programs(gpu::showProgramSet());
  EXPECT_TRUE(testsupport::built(programs.buildProgram(text::kCaptionCopyProgram)));
  EXPECT_TRUE(testsupport::built(programs.buildProgram(text::kCaptionResampleProgram)));
  const text::OutlineFont font("Corbel", text::GlyphStyle::Filled);
  const auto captions = text::showCaptionRecords();
  // Only the build is timed; the program builds and the font load lie outside the measured span.
  const auto start = std::chrono::steady_clock::now();
  const platform::Result<GLuint> built = text::buildCaptionTextures(programs, font, captions);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("buildCaptionTextures: %.2f s for %zu captions\n", seconds, captions.size());
  ASSERT_TRUE(testsupport::built(built));
  // The array belongs to the test and is deleted once all layers are checked.
  const GLuint array = *built;
  ASSERT_NE(array, 0u);
  const int size = text::CaptionSizes{}.layer;
  // Three layers, one per show caption, each checked and then written as caption-layer-K.png in
  // the working directory.
  for (int k = 0; k < 3; ++k) {
    const auto pixels = texttest::readLayer(array, k, size);
    texttest::checkCaptionLayer(pixels, size, captions[static_cast<size_t>(k)], k);
    texttest::writeLayerPng("caption-layer-" + std::to_string(k) + ".png", pixels, size);
  }
  glDeleteTextures(1, &array);
}

}  // namespace
