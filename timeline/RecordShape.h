// The shape of a timeline record: how many plain clips, tracks, keys and key
// values it holds, which blend modes and interpolation kinds its clips use,
// and where its two streams end. The show's own record has one fixed shape;
// the build and `show-record dump` hold the record to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "timeline/RecordFormat.h"

namespace timeline {

struct RecordShape {
  std::size_t plainClips = 0;
  std::size_t tracks = 0;     // of all clips
  std::size_t keys = 0;
  std::size_t keyValues = 0;  // floats of all keys (F4)
  std::vector<std::uint16_t> blendModes;      // distinct, ascending
  std::vector<std::uint16_t> interpolations;  // distinct, ascending
  std::size_t hermiteClips = 0;
  std::size_t hermiteKeys = 0;
  std::uint16_t lowestFlags = 0;   // over the keys of Hermite clips (low 8 bits); 0 without any
  std::uint16_t highestFlags = 0;
  std::size_t remapTracks = 0;     // tracks driving parameter 0, the time remap
  std::size_t wordStreamEnd = 0;
  std::size_t floatStreamEnd = 0;

  bool operator==(const RecordShape&) const = default;
};

// The shape of the record built into the show: 27 plain clips after its two
// scenes, every clip blending with `set`, linear or Hermite interpolation, and
// the time remap left alone.
inline const RecordShape kShowRecordShape{
    .plainClips = 27,
    .tracks = 249,
    .keys = 630,
    .keyValues = 1085,
    .blendModes = {0},
    .interpolations = {1, 4},
    .hermiteClips = 7,
    .hermiteKeys = 165,
    .lowestFlags = 0,
    .highestFlags = 3,
    .remapTracks = 0,
    .wordStreamEnd = 1928,
    .floatStreamEnd = 12752,
};

RecordShape measureShape(const RecordContent& content);

// One line per fact in which `shape` differs from `expected`, each saying
// what the record holds and what was expected; empty when they agree.
std::vector<std::string> shapeDifferences(const RecordShape& shape, const RecordShape& expected);

// The shape as comment lines ("# ..."), for listings.
std::string describeShape(const RecordShape& shape);

}  // namespace timeline
