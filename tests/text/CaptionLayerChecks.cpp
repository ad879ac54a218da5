#include "tests/text/CaptionLayerChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/GlEntryPoints.h"

namespace texttest {

using testsupport::Rgba;

std::vector<Rgba> readLayer(GLuint array, int layer, int size) {
  const size_t layerPixels = static_cast<size_t>(size) * static_cast<size_t>(size);
  GLint depth = 0;
  glBindTexture(GL_TEXTURE_2D_ARRAY, array);
  glGetTexLevelParameteriv(GL_TEXTURE_2D_ARRAY, 0, GL_TEXTURE_DEPTH, &depth);
  std::vector<Rgba> all(layerPixels * static_cast<size_t>(depth));
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, GL_FLOAT, all.data());
  glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
  const auto first = all.begin() + static_cast<std::ptrdiff_t>(layerPixels * static_cast<size_t>(layer));
  return {first, first + static_cast<std::ptrdiff_t>(layerPixels)};
}

void checkCaptionLayer(const std::vector<Rgba>& pixels, int size, const text::CaptionRecord& caption, int layer) {
  // Caption space is 1280 units with y down; line i's baseline lies at
  // 80 + 1280 / 12 * i. Rows are stored bottom to top (t near 1 is the top).
  const float unitsPerPixel = 1280.0f / static_cast<float>(size);
  const auto maxRed = [&](float yTop, float yBottom) {
    float largest = 0.0f;
    for (int row = 0; row < size; ++row) {
      const float y = 1280.0f - (static_cast<float>(row) + 0.5f) * unitsPerPixel;
      if (y < yTop || y > yBottom) continue;
      for (int x = 0; x < size; ++x) largest = std::max(largest, pixels[static_cast<size_t>(row * size + x)].r);
    }
    return largest;
  };
  const float em = 1280.0f / 12.0f;
  for (int line = 0; line < text::kCaptionLines; ++line) {
    const float baseline = 80.0f + em * static_cast<float>(line);
    // The band between half an em above the baseline and the baseline holds
    // every lower-case letter's body and no accent or descender of a
    // neighbouring line.
    const float ink = maxRed(baseline - 0.5f * em, baseline - 0.05f * em);
    if (caption.lines[static_cast<size_t>(line)][0] == '\0') {
      EXPECT_LT(ink, 0.01f) << "layer " << layer << " line " << line << " should be empty";
    } else {
      EXPECT_GT(ink, 0.9f) << "layer " << layer << " line " << line << " should hold \""
                           << caption.lines[static_cast<size_t>(line)] << "\"";
    }
  }

  float largestAlpha = -1e9f;
  bool insideNegative = true, anyInside = false;
  for (const Rgba& p : pixels) {
    ASSERT_FALSE(std::isnan(p.r) || std::isnan(p.a)) << "layer " << layer;
    largestAlpha = std::max(largestAlpha, p.a);
    if (!caption.distanceField) {
      ASSERT_NEAR(p.a, 1.0f, 1e-4f) << "layer " << layer << " has no distance field";
    } else if (p.r > 0.9f) {
      anyInside = true;
      insideNegative = insideNegative && p.a < 0.0f;
    }
  }
  if (caption.distanceField) {
    EXPECT_TRUE(anyInside) << "layer " << layer;
    EXPECT_TRUE(insideNegative) << "layer " << layer << ": alpha inside the letters is negative";
    // The smoothing spreads the farthest pixel's 1 a little.
    EXPECT_NEAR(largestAlpha, 1.0f, 0.02f) << "layer " << layer;
  }
}

void writeLayerPng(const std::string& path, const std::vector<Rgba>& pixels, int size) {
  std::vector<Rgba> picture(static_cast<size_t>(2 * size) * static_cast<size_t>(size));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const Rgba& p = pixels[static_cast<size_t>(y * size + x)];
      picture[static_cast<size_t>(y * 2 * size + x)] = {p.r, p.r, p.r, 1.0f};
      // Distance: outside in green rising to 1 at the farthest point, inside in magenta.
      const float d = p.a;
      picture[static_cast<size_t>(y * 2 * size + size + x)] =
          d >= 0.0f ? Rgba{0.0f, d, 0.0f, 1.0f} : Rgba{-8.0f * d, 0.0f, -8.0f * d, 1.0f};
    }
  }
  testsupport::writePng(path, 2 * size, size, picture);
}

}  // namespace texttest
