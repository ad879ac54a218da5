// Squared Euclidean distance transforms on the CPU, in single precision: the
// lower envelope of parabolas of Felzenszwalb and Huttenlocher ("Distance
// Transforms of Sampled Functions", 2012), linear in the number of samples.
#pragma once

#include <span>
#include <vector>

namespace text {

// Scratch space of the one-dimensional transform for lines of up to n samples.
struct EnvelopeScratch {
  explicit EnvelopeScratch(int n) : v(static_cast<size_t>(n)), z(static_cast<size_t>(n) + 1) {}
  std::vector<int> v;    // samples whose parabolas form the envelope
  std::vector<float> z;  // where each envelope parabola takes over
};

// d[q] = min over p of f[p] + (q - p)^2. `f` and `d` have the same length and
// must not overlap.
void distanceTransform1D(std::span<const float> f, std::span<float> d, EnvelopeScratch& scratch);

// Applies the one-dimensional transform to every column, then to every row of
// a row-major width x height image, in place. Columns, and then rows, are
// shared between the processor's cores.
void distanceTransform2D(std::span<float> image, int width, int height);

}  // namespace text
