// Keyframe interpolation of one track, and the smooth noise the camera shake
// samples. Everything here is a pure function of its arguments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "timeline/ParameterStore.h"
#include "timeline/Timeline.h"

namespace timeline {

// The keys a local time falls between, with the neighbours the cubic kinds
// read, and the kind actually used there. Missing neighbours are replaced by
// the nearest end key and a time one beat beyond.
struct TrackSegment {
  int32_t im = 0;  // key before i0
  int32_t i0 = 0;  // segment start key
  int32_t i1 = 0;  // segment end key
  int32_t ip = 0;  // key after i1
  float tm = 0.0f;
  float t0 = 0.0f;
  float t1 = 0.0f;
  float tp = 0.0f;
  float u = 0.0f;    // position of the local time inside [t0, t1]
  int32_t kind = 0;  // effective interpolation kind
};

// Locates the segment of a track with at least one key at local time `x`.
TrackSegment locateSegment(const Track& track, float x, int32_t kind);

// One component of a track with at least one key, evaluated on a segment
// located at the same `x`.
float evaluateSegment(const Track& track, const TrackSegment& segment, float x, int32_t component);

// Evaluates every component of the track's parameter (`info`) at local time
// `x` under interpolation `kind` and hands each to `take(component, value)`; a
// track without keys gives the parameter's defaults. Allocates nothing, so the
// per-frame evaluation writes straight into the store.
template <typename Take>
void evaluateComponents(const Track& track, float x, int32_t kind, const ParameterInfo& info, Take take) {
  if (track.keys.empty()) {
    for (int32_t c = 0; c < info.componentCount; ++c) take(c, info.defaults[static_cast<std::size_t>(c)]);
    return;
  }
  const TrackSegment segment = locateSegment(track, x, kind);
  for (int32_t c = 0; c < info.componentCount; ++c) take(c, evaluateSegment(track, segment, x, c));
}

// The track's parameter components at local time `x` under interpolation
// `kind`; a track without keys yields its parameter's defaults.
std::vector<float> evaluateTrack(const Track& track, float x, int32_t kind, const ParameterStore& store);

// Pseudo-random value in (-1, 1] for a lattice point; x and y hold integers.
float latticeHash(float x, float y);
// Blend from a to b with a half-cosine ease over f in [0, 1].
float cosineMix(float a, float b, float f);
// Lattice hashes blended with cosine ease; equals latticeHash at lattice points.
float valueNoise(float x, float y);
// Three octaves of value noise along x, each in its own lattice row.
float shakeNoise(float x);

}  // namespace timeline
