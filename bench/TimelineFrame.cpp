// One frame of timeline work: evaluating every clip into the parameter store
// and updating the camera, on a synthetic timeline the size of the show's
// (29 clips, 201 parameters in 391 slots, 249 tracks, 630 keys, linear and
// Hermite clips), at beats spread over the show.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "scenes/Camera.h"
#include "timeline/Evaluation.h"
#include "timeline/ParameterStore.h"
#include "timeline/Timeline.h"

namespace {

// The timeline and the store it writes into are built together, because each track's parameter
// indexes the store.
struct Show {
  timeline::Timeline timeline;
  timeline::ParameterStore store;
};

// A small linear congruential generator: the same timeline on every run.
class Sequence {
 public:
  // Each step wraps mod 2^32 and the top 24 bits are used. state_ >> 8 lies in [0, 16777216), so
  // the result lies in [low, high). For example, 8388608 gives the midpoint.
  float next(float low, float high) {
    state_ = state_ * 1664525u + 1013904223u;
    return low + (high - low) * static_cast<float>(state_ >> 8) / 16777216.0f;
  }
  // Takes the same top 24 bits modulo bound, which must not be zero.
  uint32_t nextIndex(uint32_t bound) {
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) % bound;
  }

 private:
  uint32_t state_ = 12345u;
};

// The first five plus the appended ones make 5 + 196 = 201 parameters, and 11 + 129 + 10 + 156 +
// 24 + 13 + 48 = 391 slots.
std::vector<int32_t> componentCounts() {
  // The camera parameters first, as in the show; 131 of 1, 5 of 2, 55 of 3,
  // 6 of 4, 1 of 13 and 3 of 16 components in all.
  std::vector<int32_t> counts = {1, 3, 3, 3, 1};
  const auto append = [&](int32_t components, int n) {
    counts.insert(counts.end(), static_cast<std::size_t>(n), components);
  };
  append(1, 129);
  append(2, 5);
  append(3, 52);
  append(4, 6);
  append(13, 1);
  append(16, 3);
  return counts;
}

// 150 + 10 * 14 + 73 * 4 + 16 * 3 = 630 keys over 150 + 10 + 73 + 16 = 249 tracks.
std::vector<int32_t> keyCounts() {
  // 249 tracks, 630 keys: most tracks hold one key, the longest 14.
  std::vector<int32_t> counts;
  counts.insert(counts.end(), 150, 1);
  counts.insert(counts.end(), 10, 14);
  counts.insert(counts.end(), 73, 4);
  counts.insert(counts.end(), 16, 3);
  return counts;
}

std::unique_ptr<Show> makeShow() {
  auto show = std::make_unique<Show>();
  Sequence random;

  const std::vector<int32_t> components = componentCounts();
  // Parameters are added in order, so parameter p has index p. Each component gets a default in
  // [-1, 1).
  for (std::size_t p = 0; p < components.size(); ++p) {
    show->store.addParameter(components[p]);
    auto& info = show->store.parameterInfo(static_cast<int32_t>(p));
    for (int32_t c = 0; c < components[p]; ++c) info.defaults.push_back(random.next(-1.0f, 1.0f));
  }
  // A slot is found by scanning every parameter's range [base, base + componentCount).
  // resetToDefaults runs only after every default has been set.
  auto setDefault = [&](int32_t slot, float value) {
    for (int32_t p = 0; p < show->store.parameterCount(); ++p) {
      auto& info = show->store.parameterInfo(p);
      if (slot >= info.base && slot < info.base + info.componentCount) {
        info.defaults[static_cast<std::size_t>(slot - info.base)] = value;
      }
    }
  };
  namespace slots = timeline::slots;
  setDefault(slots::kTimeRemap, -1.0f);
  setDefault(slots::kCameraForward, 0.0f);
  setDefault(slots::kCameraForward + 1, 0.0f);
  setDefault(slots::kCameraForward + 2, -1.0f);
  setDefault(slots::kCameraUp, 0.0f);
  setDefault(slots::kCameraUp + 1, 1.0f);
  setDefault(slots::kCameraUp + 2, 0.0f);
  setDefault(slots::kShakeAmplitude, 2.0f);
  setDefault(slots::kShakeRate, 0.5f);
  show->store.resetToDefaults();

  auto addScene = [&](float start, float end) {
    auto scene = std::make_unique<timeline::Scene>();
    scene->start = start;
    scene->end = end;
    show->timeline.scenes.push_back(scene.get());
    show->timeline.clips.push_back(std::move(scene));
  };
  // These two scenes and the 27 plain clips below make the 29 clips.
  addScene(-1.0f, 100.0f);
  addScene(100.0f, 108.0f);

  const std::vector<int32_t> keys = keyCounts();
  std::size_t track = 0;
  constexpr int kPlainClips = 27;
  for (int i = 0; i < kPlainClips; ++i) {
    auto clip = std::make_unique<timeline::Clip>();
    // Starts step by 3 modulo 40 (0, 3, ..., 39, then 2 at i = 14), and clip i lasts 40 + 2i
    // beats. The clips therefore overlap across the beats the benchmark uses.
    clip->start = static_cast<float>(i * 3 % 40);
    clip->end = clip->start + 40.0f + static_cast<float>(i * 2);
    clip->interpolation = i % 4 == 1 ? timeline::kHermite : timeline::kLinear;  // seven Hermite clips
    // Deals the 249 tracks out evenly: each clip gets 249 / 27 = 9, and the first 249 % 27 = 6
    // clips get one more, so 6 * 10 + 21 * 9 = 249.
    const std::size_t trackCount =
        keys.size() / kPlainClips + (static_cast<std::size_t>(i) < keys.size() % kPlainClips ? 1 : 0);
    for (std::size_t t = 0; t < trackCount; ++t, ++track) {
      timeline::Track entry;
      // Parameter 0 is never picked: nextIndex(200) gives 0 to 199, and adding 1 gives 1 to 200.
      entry.parameter =
          1 + static_cast<int32_t>(random.nextIndex(static_cast<uint32_t>(components.size() - 1)));
      const int32_t count = components[static_cast<std::size_t>(entry.parameter)];
      // Interleave long and short tracks across clips.
      const int32_t keyCount = keys[(track * 97) % keys.size()];
      // Keys start in [0, 2) and each step adds at least 0.5, so key times strictly increase.
      float time = random.next(0.0f, 2.0f);
      for (int32_t k = 0; k < keyCount; ++k) {
        timeline::Keyframe key;
        key.time = time;
        key.flags = static_cast<int32_t>(random.nextIndex(4));
        for (int32_t c = 0; c < count; ++c) key.values.push_back(random.next(-2.0f, 2.0f));
        entry.keys.push_back(std::move(key));
        time += random.next(0.5f, 4.0f);
      }
      clip->tracks.push_back(std::move(entry));
    }
    show->timeline.clips.push_back(std::move(clip));
  }
  return show;
}

void timelineFrame(benchmark::State& state) {
  const std::unique_ptr<Show> show = makeShow();
  std::vector<float> beats;
  // 64 beats from 0 to 63 * 1.61 = 101.43, cycled one per iteration so that consecutive frames
  // evaluate different beats.
  for (int i = 0; i < 64; ++i) beats.push_back(static_cast<float>(i) * 1.61f);
  std::size_t next = 0;
  for (auto _ : state) {
    const float beat = beats[next];
    next = (next + 1) % beats.size();
    timeline::evaluateTimeline(show->timeline, show->store, beat);
    scenes::updateCamera(show->store, show->timeline.timelineTime);
    benchmark::DoNotOptimize(show->store.values());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(timelineFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
