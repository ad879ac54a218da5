// The binary timeline record, decoded into plain data and encoded back.
//
// Layout (little-endian): three uint16 counts (scenes, clips, parameters);
// from offset 6 a uint16 stream (U1 factory per scene, U2 components per
// parameter, U3 blend, U4 interpolation, U5 track count per clip, U6 track
// parameters, U7 key counts, U8 flags of the keys of Hermite clips, U9 setting
// count per scene, U10 setting keys, U11 setting values); from offset 4096 a
// float32 stream (F1 start deltas, F2 durations, F3 key time deltas, F4 key
// values, F5 defaults). Times are accumulated in single precision.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace timeline {

inline constexpr std::size_t kRecordHeaderSize = 6;
inline constexpr std::size_t kFloatStreamOffset = 4096;
inline constexpr std::uint16_t kMaxComponentCount = 16;
inline constexpr std::uint16_t kHermiteInterpolation = 4;

struct RecordKey {
  float timeDelta = 0.0f;  // as stored (F3)
  float time = 0.0f;       // accumulated from 0 within the track
  std::uint16_t flags = 0;  // as stored (U8); 0 outside Hermite clips
  std::vector<float> values;
};

struct RecordTrack {
  std::uint16_t parameter = 0;
  std::vector<RecordKey> keys;
};

struct RecordClip {
  float startDelta = 0.0f;  // as stored (F1)
  float duration = 1.0f;    // as stored (F2)
  float start = 0.0f;       // accumulated over the clips before
  float end = 1.0f;         // start + duration
  std::uint16_t blendMode = 0;
  std::uint16_t interpolation = 1;
  std::vector<RecordTrack> tracks;
};

struct RecordSetting {
  std::uint16_t key = 0;
  std::uint16_t value = 0;
};

struct RecordScene {
  std::uint16_t factory = 0;
  std::vector<RecordSetting> settings;
};

struct RecordContent {
  std::vector<RecordScene> scenes;  // scene i is clips[i]
  std::vector<RecordClip> clips;
  std::vector<std::uint16_t> componentCounts;
  std::vector<float> defaults;  // every parameter's components, in slot order

  // Where the streams end in the decoded record (bytes from its start).
  std::size_t wordStreamEnd = 0;
  std::size_t floatStreamEnd = 0;
};

// Decodes a record, checking every invariant on the way. Returns a one-line
// description of the first broken one (and leaves `out` partly filled), or an
// empty string when the record is sound.
std::string decodeRecord(std::span<const std::uint8_t> record, std::size_t factoryCount,
                         RecordContent& out);

// Writes the record. Uses the stored deltas (startDelta, duration, timeDelta)
// and ignores the accumulated fields. The caller keeps every count within
// uint16 and the word stream within its 4096 bytes.
std::vector<std::uint8_t> encodeRecord(const RecordContent& content);

}  // namespace timeline
