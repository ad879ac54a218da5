// distanceTransform2D on one caption field: 2560 x 2560 pixels with a few
// letter-sized blocks as features, as the caption build feeds it.
#include <benchmark/benchmark.h>

#include <vector>

#include "text/DistanceTransform.h"

namespace {

constexpr int kSize = 2560;

std::vector<float> captionLikeField() {
  std::vector<float> field(static_cast<size_t>(kSize) * kSize, 1e20f);
  for (int block = 0; block < 6; ++block) {
    const int x0 = 400 + block * 300, y0 = 1100;
    for (int y = y0; y < y0 + 360; ++y) {
      for (int x = x0; x < x0 + 200; ++x) {
        if ((x / 40 + y / 60) % 2 == 0) field[static_cast<size_t>(y) * kSize + x] = 1.0f;
      }
    }
  }
  return field;
}

void BM_DistanceTransform2D(benchmark::State& state) {
  const std::vector<float> input = captionLikeField();
  std::vector<float> field(input.size());
  for (auto _ : state) {
    state.PauseTiming();
    field = input;
    state.ResumeTiming();
    text::distanceTransform2D(field, kSize, kSize);
    benchmark::DoNotOptimize(field.data());
  }
}
BENCHMARK(BM_DistanceTransform2D)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
