// The binary timeline record and its loader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "timeline/ParameterStore.h"
#include "timeline/Timeline.h"

namespace timeline {

class RecordError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The first broken invariant of a record, described in one line, or an empty
// string when the record is sound. `factoryCount` is the number of registered
// scene factories. Checked: the header and both streams fit the record's size,
// the 16-bit stream ends by offset 4096, clipCount >= sceneCount, factory
// indices < factoryCount, component counts 1 to 16, track parameters <
// parameterCount, clip start deltas, durations and key time deltas finite,
// and key times strictly increasing within a track once summed in single
// precision. Bytes after the float stream are ignored.
std::string validateRecord(std::span<const std::uint8_t> record, std::size_t factoryCount);

// Builds the scenes (through the registered factories), the plain clips, their
// tracks and keys, the parameters with their defaults and the scene settings.
// Expects an empty timeline (factories registered) and an empty store.
// Throws RecordError (what() = the fault validateRecord describes), before
// building anything, when the record is not sound.
void loadTimeline(std::span<const std::uint8_t> record, Timeline& timeline, ParameterStore& store);

}  // namespace timeline
