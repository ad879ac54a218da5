// The distance transforms against brute force, and the signed distance of
// caption layers built from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "text/CaptionTextures.h"
#include "text/DistanceTransform.h"

namespace {

// Marks a sample with no feature; it is so large that adding any squared offset used here rounds
// back to kFar in float, so far samples stay equal to it in the brute force.
constexpr float kFar = 1e20f;

// Exact equality holds because every input is a small integer or kFar: sums like 20 + 39 * 39 are
// exact in float, so the transform must find the true minimum of f[p] + (q - p)^2.
TEST(DistanceTransform1D, MatchesBruteForceExactlyOnIntegerSamples) {
  std::mt19937 random(11);
  for (int n = 1; n <= 40; ++n) {
    for (int trial = 0; trial < 20; ++trial) {
      std::vector<float> f(static_cast<size_t>(n));
      for (float& value : f) {
        // Of the 61 equally likely picks, 40 give kFar and the rest give heights 0 to 20; a row
        // may come out all kFar.
        const int pick = std::uniform_int_distribution<int>(0, 60)(random);
        // Mostly far samples with a few features, as a caption row holds.
        value = pick < 40 ? kFar : static_cast<float>(pick - 40);
      }
      std::vector<float> d(f.size());
      text::EnvelopeScratch scratch(n);
      text::distanceTransform1D(f, d, scratch);
      for (int q = 0; q < n; ++q) {
        // Starting above kFar lets an all-far row still settle at kFar from its own samples.
        float expected = kFar * 2.0f;
        for (int p = 0; p < n; ++p) {
          const float offset = static_cast<float>(q - p);
          expected = std::min(expected, f[static_cast<size_t>(p)] + offset * offset);
        }
        ASSERT_EQ(d[static_cast<size_t>(q)], expected) << "n " << n << " trial " << trial << " q " << q;
      }
    }
  }
}

TEST(DistanceTransform2D, MatchesBruteForceOnSmallImages) {
  struct Case {
    int width, height;
    std::vector<std::pair<int, int>> features;
  };
  const Case cases[] = {
      {1, 1, {{0, 0}}},
      {7, 5, {{3, 2}}},
      {13, 9, {{0, 0}, {12, 8}, {6, 1}}},
      // Wider than the column block the transform gathers at once.
      {37, 11, {{20, 5}, {36, 0}, {2, 10}, {17, 3}}},
  };
  for (const Case& c : cases) {
    std::vector<float> image(static_cast<size_t>(c.width * c.height), kFar);
    // Features are 1, not 0, so each expected value is 1 plus the squared distance to the nearest
    // feature.
    for (const auto& [x, y] : c.features) image[static_cast<size_t>(y * c.width + x)] = 1.0f;
    text::distanceTransform2D(image, c.width, c.height);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        float expected = kFar;
        for (const auto& [fx, fy] : c.features) {
          expected = std::min(expected, 1.0f + static_cast<float>((x - fx) * (x - fx) + (y - fy) * (y - fy)));
        }
        ASSERT_EQ(image[static_cast<size_t>(y * c.width + x)], expected)
            << c.width << " x " << c.height << " at " << x << ", " << y;
      }
    }
  }
}

TEST(SignedDistanceAlpha, OneNotZeroAtTheFeaturesAndOneAtTheFarthestPoint) {
  // A 3 x 3 block of letter in a 12 x 10 image; coverage 0.5 counts as inside.
  constexpr int kWidth = 12, kHeight = 10;
  std::vector<float> coverage(kWidth * kHeight, 0.0f);
  for (int y = 2; y <= 4; ++y) {
    for (int x = 2; x <= 4; ++x) coverage[y * kWidth + x] = x == 4 ? 0.5f : 1.0f;
  }
  // Each value checked below is plus or minus sqrt(1 + d^2) times c, where d^2 is the squared
  // distance to the nearest pixel on the other side of the edge: positive outside, negative
  // inside, and the 1 keeps every value off zero.
  const std::vector<float> alpha = text::signedDistanceAlpha(coverage, kWidth, kHeight);
  const auto at = [&](int x, int y) { return alpha[static_cast<size_t>(y * kWidth + x)]; };
  // The farthest outside pixel is the far corner: sqrt(1 + 7^2 + 5^2).
  const float c = 1.0f / std::sqrt(75.0f);
  EXPECT_FLOAT_EQ(at(11, 9), 1.0f);
  EXPECT_FLOAT_EQ(at(5, 3), std::sqrt(2.0f) * c) << "outside next to the edge";
  EXPECT_FLOAT_EQ(at(4, 3), -std::sqrt(2.0f) * c) << "inside next to the edge";
  EXPECT_FLOAT_EQ(at(3, 3), -std::sqrt(5.0f) * c) << "the block's centre, two pixels from outside";
  // The nearest inside pixel is (2, 2), so d^2 = 8 and sqrt(1 + 8) = 3.
  EXPECT_FLOAT_EQ(at(0, 0), std::sqrt(9.0f) * c);
  for (float value : alpha) EXPECT_NE(value, 0.0f);
}

}  // namespace
