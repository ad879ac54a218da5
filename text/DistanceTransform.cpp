/*
 * Computes squared Euclidean distance transforms: the one-dimensional pass builds the lower
 * envelope of the parabolas f[p] + (q - p)^2 and then reads it left to right. The two-dimensional
 * transform runs that pass down every column and then along every row, in place. Each pass splits
 * its work between at most two threads, and each thread has its own scratch and buffers.
 */
#include "text/DistanceTransform.h"

#include <algorithm>
#include <thread>

namespace text {

namespace {

// Bounds the envelope's first and last segments, beyond any sample position q.
constexpr float kInfinity = 1e20f;

// Columns are gathered this many at a time so that each row of the image is
// read and written a cache line at once rather than one float per line.
constexpr int kColumnBlock = 16;

// Always at least one worker, even when hardware_concurrency reports 0, and never more than two.
int workerCount() { return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 2); }

// Runs work(first, last) over [0, count) split into one contiguous share per worker.
template <typename Work>
void shareOut(int count, const Work& work) {
  // For count 0 or 1 the work runs once on this thread, as work(0, count).
  const int workers = std::min(workerCount(), count);
  if (workers <= 1) {
    work(0, count);
    return;
  }
  std::vector<std::thread> threads;
  // Worker w gets [count*w/workers, count*(w+1)/workers) and this thread takes share 0; for count
  // 5 with two workers, this thread does [0, 2) and the other thread does [2, 5).
  for (int w = 1; w < workers; ++w) {
    threads.emplace_back([&work, w, workers, count] { work(count * w / workers, count * (w + 1) / workers); });
  }
  work(0, count / workers);
  for (std::thread& thread : threads) thread.join();
}

}  // namespace

// Precondition: the scratch holds n entries in v and n + 1 in z, since z[k + 1] reaches index n.
void distanceTransform1D(std::span<const float> f, std::span<float> d, EnvelopeScratch& scratch) {
  const int n = static_cast<int>(f.size());
  if (n == 0) return;
  int* v = scratch.v.data();
  float* z = scratch.z.data();
  int k = 0;
  v[0] = 0;
  z[0] = -kInfinity;
  z[1] = kInfinity;
  for (int q = 1; q < n; ++q) {
    const float fq = f[static_cast<size_t>(q)] + static_cast<float>(q) * static_cast<float>(q);
    float s;
    for (;;) {
      const float p = static_cast<float>(v[k]);
      // Where q's parabola meets v[k]'s; with f[0] = f[1] = 0 this gives (1 - 0) / 2 = 0.5.
      s = (fq - (f[static_cast<size_t>(v[k])] + p * p)) / (2.0f * static_cast<float>(q) - 2.0f * p);
      // Past v[k]'s takeover point, q takes over at s; otherwise v[k] is hidden and is dropped.
      if (s > z[k]) break;
      // Finite samples never reach below z[0] = -1e20; a NaN or infinite one
      // replaces the whole envelope instead of walking off its front.
      if (k == 0) {
        // The ++k below then restarts the envelope at slot 0 with q.
        k = -1;
        break;
      }
      --k;
    }
    ++k;
    v[k] = q;
    z[k] = s;
    z[k + 1] = kInfinity;
  }
  k = 0;
  // k only moves forward, so this read-out is linear in n.
  for (int q = 0; q < n; ++q) {
    while (z[k + 1] < static_cast<float>(q)) ++k;
    const float offset = static_cast<float>(q - v[k]);
    d[static_cast<size_t>(q)] = f[static_cast<size_t>(v[k])] + offset * offset;
  }
}

void distanceTransform2D(std::span<float> image, int width, int height) {
  const size_t rowLength = static_cast<size_t>(width);
  // Width 40 gives three blocks of 16, 16 and 8 columns.
  shareOut((width + kColumnBlock - 1) / kColumnBlock, [&](int firstBlock, int lastBlock) {
    EnvelopeScratch scratch(height);
    std::vector<float> columns(static_cast<size_t>(kColumnBlock) * static_cast<size_t>(height));
    std::vector<float> out(static_cast<size_t>(height));
    for (int block = firstBlock; block < lastBlock; ++block) {
      const int x0 = block * kColumnBlock;
      const int count = std::min(kColumnBlock, width - x0);
      for (int y = 0; y < height; ++y) {
        const float* row = image.data() + static_cast<size_t>(y) * rowLength + static_cast<size_t>(x0);
        // Transposes the block so that each column lies contiguous for the 1D pass.
        for (int c = 0; c < count; ++c) columns[static_cast<size_t>(c * height + y)] = row[c];
      }
      for (int c = 0; c < count; ++c) {
        std::span<float> column(columns.data() + static_cast<size_t>(c * height), static_cast<size_t>(height));
        // Writes to `out` because f and d must not overlap, then copies back.
        distanceTransform1D(column, out, scratch);
        std::copy(out.begin(), out.end(), column.begin());
      }
      for (int y = 0; y < height; ++y) {
        float* row = image.data() + static_cast<size_t>(y) * rowLength + static_cast<size_t>(x0);
        for (int c = 0; c < count; ++c) row[c] = columns[static_cast<size_t>(c * height + y)];
      }
    }
  });
  // shareOut joins its threads before it returns, so all columns are finished before any row
  // starts.
  shareOut(height, [&](int firstRow, int lastRow) {
    EnvelopeScratch scratch(width);
    std::vector<float> in(rowLength);
    for (int y = firstRow; y < lastRow; ++y) {
      std::span<float> row = image.subspan(static_cast<size_t>(y) * rowLength, rowLength);
      std::copy(row.begin(), row.end(), in.begin());
      distanceTransform1D(in, row, scratch);
    }
  });
}

}  // namespace text
