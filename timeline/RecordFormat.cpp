/*
 * Converts between the binary timeline record and RecordContent. decodeRecord walks the 16-bit
 * stream section by section through WordReader, which checks each section against offset 4096 and
 * the record's end before reading it. Once the total float count is known, it checks the record's
 * length once and reads the float stream through FloatReader, accumulating clip starts and key
 * times. A fault comes back as a one-line string for the first section that breaks a rule.
 * encodeRecord writes the same sections in the same order, words into a zeroed 4096-byte block and
 * floats after it.
 */
#include "timeline/RecordFormat.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace timeline {

namespace {

std::uint16_t readWord(std::span<const std::uint8_t> record, std::size_t offset) {
  // Little-endian: the byte at offset is the low half.
  return static_cast<std::uint16_t>(record[offset] | (record[offset + 1] << 8));
}

float readFloat(std::span<const std::uint8_t> record, std::size_t offset) {
  const std::uint32_t bits = static_cast<std::uint32_t>(record[offset]) |
                             static_cast<std::uint32_t>(record[offset + 1]) << 8 |
                             static_cast<std::uint32_t>(record[offset + 2]) << 16 |
                             static_cast<std::uint32_t>(record[offset + 3]) << 24;
  float value;
  // The bits are copied unchanged, so NaN and infinity arrive as stored; only start deltas,
  // durations and time deltas are later required to be finite.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Reads the uint16 stream section by section; every read is checked against
// the float stream's offset and the record's size before it happens.
class WordReader {
 public:
  explicit WordReader(std::span<const std::uint8_t> record) : record_(record) {}

  // Makes sure `count` more entries exist; describes the fault otherwise.
  std::string need(std::size_t count, const char* section) const {
    const std::size_t end = offset_ + 2 * count;
    // count is tested on its own first, so a huge count is rejected without relying on offset_ + 2
    // * count. Crossing offset 4096 is reported even when the record is also too short.
    if (count > kFloatStreamOffset || end > kFloatStreamOffset) {
      return std::string("16-bit stream runs past offset 4096 in section ") + section;
    }
    if (end > record_.size()) {
      return "record of " + std::to_string(record_.size()) + " bytes ends inside section " +
             section + " of the 16-bit stream";
    }
    return {};
  }

  // Unchecked; every call is covered by an earlier need(), which also keeps word reads out of the
  // float stream.
  std::uint16_t next() {
    const std::uint16_t value = readWord(record_, offset_);
    offset_ += 2;
    return value;
  }

  std::size_t offset() const { return offset_; }

 private:
  std::span<const std::uint8_t> record_;
  std::size_t offset_ = kRecordHeaderSize;
};

class FloatReader {
 public:
  explicit FloatReader(std::span<const std::uint8_t> record) : record_(record) {}
  // Unchecked like WordReader::next; decodeRecord compares the record's size with the float
  // stream's end once, before the first read.
  float next() {
    const float value = readFloat(record_, offset_);
    offset_ += 4;
    return value;
  }
  std::size_t offset() const { return offset_; }

 private:
  std::span<const std::uint8_t> record_;
  std::size_t offset_ = kFloatStreamOffset;
};

std::string number(std::size_t value) { return std::to_string(value); }

std::string floatText(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "+infinity" : "-infinity";
  char text[32];
  // Nine significant digits distinguish any two floats, so the fault text shows the exact stored
  // value.
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

// Overwrites bytes inside the zeroed block; the caller keeps offset + 2 within it.
void putWord(std::vector<std::uint8_t>& bytes, std::size_t& offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value & 0xff);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
  offset += 2;
}

void putFloat(std::vector<std::uint8_t>& bytes, float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  for (int shift = 0; shift < 32; shift += 8) {
    bytes.push_back(static_cast<std::uint8_t>((bits >> shift) & 0xff));
  }
}

}  // namespace

std::string decodeRecord(std::span<const std::uint8_t> record, std::size_t factoryCount,
                         RecordContent& out) {
  // out is reset first, so after a fault it holds only the sections read up to that point.
  out = RecordContent{};
  if (record.size() < kRecordHeaderSize) {
    return "record of " + number(record.size()) + " bytes is shorter than its 6-byte header";
  }
  const std::size_t sceneCount = readWord(record, 0);
  const std::size_t clipCount = readWord(record, 2);
  const std::size_t parameterCount = readWord(record, 4);
  // Scene i is also clip i, hence the bound; for example, 3 scenes need at least 3 clips.
  if (clipCount < sceneCount) {
    return "clip count " + number(clipCount) + " is below the scene count " + number(sceneCount);
  }

  WordReader words(record);
  std::string fault;

  // U1
  if (!(fault = words.need(sceneCount, "U1 (scene factories)")).empty()) return fault;
  out.scenes.resize(sceneCount);
  for (std::size_t s = 0; s < sceneCount; ++s) {
    out.scenes[s].factory = words.next();
    if (out.scenes[s].factory >= factoryCount) {
      return "scene " + number(s) + ": factory index " + number(out.scenes[s].factory) +
             " is not below the " + number(factoryCount) + " registered factories";
    }
  }

  // U2
  if (!(fault = words.need(parameterCount, "U2 (component counts)")).empty()) return fault;
  out.componentCounts.resize(parameterCount);
  std::size_t slotCount = 0;
  for (std::size_t p = 0; p < parameterCount; ++p) {
    const std::uint16_t components = words.next();
    if (components < 1 || components > kMaxComponentCount) {
      return "parameter " + number(p) + ": component count " + number(components) +
             " is outside 1 to 16";
    }
    out.componentCounts[p] = components;
    // slotCount is the total of all component counts and sizes the F5 defaults; counts 3 and 1
    // give 4 slots.
    slotCount += components;
  }

  // U3, U4, U5
  if (!(fault = words.need(3 * clipCount, "U3 to U5 (blend, interpolation, track counts)"))
           .empty()) {
    return fault;
  }
  out.clips.resize(clipCount);
  // U3, U4 and U5 are each a whole section over all clips, not one triple per clip. For example,
  // two clips read blend0, blend1, interp0, interp1, tracks0, tracks1.
  for (RecordClip& clip : out.clips) clip.blendMode = words.next();
  for (RecordClip& clip : out.clips) clip.interpolation = words.next();
  std::size_t trackCount = 0;
  for (RecordClip& clip : out.clips) {
    // Summing the track counts lets U6 and U7 each be checked with one need() of trackCount words.
    clip.tracks.resize(words.next());
    trackCount += clip.tracks.size();
  }

  // U6
  if (!(fault = words.need(trackCount, "U6 (track parameters)")).empty()) return fault;
  for (std::size_t c = 0; c < clipCount; ++c) {
    for (std::size_t t = 0; t < out.clips[c].tracks.size(); ++t) {
      RecordTrack& track = out.clips[c].tracks[t];
      track.parameter = words.next();
      // Checking the parameter here keeps componentCounts[track.parameter] in range in every later
      // pass.
      if (track.parameter >= parameterCount) {
        return "clip " + number(c) + " track " + number(t) + ": parameter " +
               number(track.parameter) + " is not below the parameter count " +
               number(parameterCount);
      }
    }
  }

  // U7; the keys are not allocated until the float stream is known to hold them.
  if (!(fault = words.need(trackCount, "U7 (key counts)")).empty()) return fault;
  std::vector<std::size_t> keyCounts;
  keyCounts.reserve(trackCount);
  std::size_t keyCount = 0;
  std::size_t valueCount = 0;
  std::size_t hermiteKeyCount = 0;
  for (const RecordClip& clip : out.clips) {
    for (const RecordTrack& track : clip.tracks) {
      const std::size_t keys = words.next();
      keyCounts.push_back(keys);
      keyCount += keys;
      // Each key holds one float per component of its parameter; for example, 2 keys on a
      // 3-component parameter add 6 values.
      valueCount += keys * out.componentCounts[track.parameter];
      // Only clips whose interpolation word equals kHermiteInterpolation carry U8 flags, one per
      // key. The flag pass below uses the same test, so the counts match.
      if (clip.interpolation == kHermiteInterpolation) hermiteKeyCount += keys;
    }
  }

  // U8
  if (!(fault = words.need(hermiteKeyCount, "U8 (key flags)")).empty()) return fault;
  std::vector<std::uint16_t> flags(hermiteKeyCount);
  for (std::uint16_t& entry : flags) entry = words.next();

  // U9, U10, U11
  if (!(fault = words.need(sceneCount, "U9 (setting counts)")).empty()) return fault;
  std::size_t settingCount = 0;
  for (RecordScene& scene : out.scenes) {
    scene.settings.resize(words.next());
    settingCount += scene.settings.size();
  }
  // Keys (U10) and values (U11) are separate sections, each running over all scenes' settings in
  // scene order.
  if (!(fault = words.need(2 * settingCount, "U10 and U11 (settings)")).empty()) return fault;
  for (RecordScene& scene : out.scenes) {
    for (RecordSetting& setting : scene.settings) setting.key = words.next();
  }
  for (RecordScene& scene : out.scenes) {
    for (RecordSetting& setting : scene.settings) setting.value = words.next();
  }
  // The gap from here to offset 4096 is neither read nor checked.
  out.wordStreamEnd = words.offset();

  // The float stream.
  const std::size_t floatCount = 2 * clipCount + keyCount + valueCount + slotCount;
  out.floatStreamEnd = kFloatStreamOffset + 4 * floatCount;
  if (record.size() < out.floatStreamEnd) {
    return "record of " + number(record.size()) + " bytes is shorter than the " +
           number(out.floatStreamEnd) + " bytes its float stream demands";
  }
  FloatReader floats(record);

  // F1, F2
  float start = 0.0f;
  for (std::size_t c = 0; c < clipCount; ++c) {
    RecordClip& clip = out.clips[c];
    clip.startDelta = floats.next();
    if (!std::isfinite(clip.startDelta)) {
      return "clip " + number(c) + ": start delta is " + floatText(clip.startDelta);
    }
    // Each start delta is relative to the previous clip's start, summed in float from 0, so deltas
    // 2 and 3 put clips at 2 and 5. Any finite delta is accepted, including negative ones.
    start = start + clip.startDelta;
    clip.start = start;
  }
  for (std::size_t c = 0; c < clipCount; ++c) {
    RecordClip& clip = out.clips[c];
    clip.duration = floats.next();
    if (!std::isfinite(clip.duration)) {
      return "clip " + number(c) + ": duration is " + floatText(clip.duration);
    }
    // Durations are only required to be finite; end uses the float start just computed.
    clip.end = clip.start + clip.duration;
  }

  // F3
  std::size_t trackIndex = 0;
  for (std::size_t c = 0; c < clipCount; ++c) {
    for (std::size_t t = 0; t < out.clips[c].tracks.size(); ++t) {
      RecordTrack& track = out.clips[c].tracks[t];
      track.keys.resize(keyCounts[trackIndex++]);
      float time = 0.0f;
      for (std::size_t k = 0; k < track.keys.size(); ++k) {
        RecordKey& key = track.keys[k];
        key.timeDelta = floats.next();
        if (!std::isfinite(key.timeDelta)) {
          return "clip " + number(c) + " track " + number(t) + " key " + number(k) +
                 ": time delta is " + floatText(key.timeDelta);
        }
        // The first key's delta is its time from 0 and may be zero or negative; only later deltas
        // must be positive.
        if (k > 0 && !(key.timeDelta > 0.0f)) {
          return "clip " + number(c) + " track " + number(t) + " key " + number(k) +
                 ": time delta " + floatText(key.timeDelta) +
                 " is not above 0 (key times must increase)";
        }
        const float previous = time;
        time = time + key.timeDelta;
        // A delta too small for the single-precision sum leaves two keys at one
        // time, and interpolation between them divides by zero.
        if (k > 0 && !(time > previous)) {
          return "clip " + number(c) + " track " + number(t) + " key " + number(k) +
                 ": time delta " + floatText(key.timeDelta) + " added to " + floatText(previous) +
                 " rounds back to it (key times must increase)";
        }
        key.time = time;
      }
    }
  }

  // F4
  for (RecordClip& clip : out.clips) {
    for (RecordTrack& track : clip.tracks) {
      for (RecordKey& key : track.keys) {
        key.values.resize(out.componentCounts[track.parameter]);
        // Values follow in clip, track and key order with componentCount floats per key, matching
        // the valueCount used to size the stream.
        for (float& value : key.values) value = floats.next();
      }
    }
  }

  // U8 into the keys of Hermite clips, in clip, track and key order.
  std::size_t flagIndex = 0;
  for (RecordClip& clip : out.clips) {
    if (clip.interpolation != kHermiteInterpolation) continue;
    for (RecordTrack& track : clip.tracks) {
      // flagIndex ends at exactly hermiteKeyCount; keys of other clips keep flags 0.
      for (RecordKey& key : track.keys) key.flags = flags[flagIndex++];
    }
  }

  // F5
  out.defaults.resize(slotCount);
  // After F5, floats.offset() equals floatStreamEnd, and later bytes are never read.
  for (float& value : out.defaults) value = floats.next();
  return {};
}

std::vector<std::uint8_t> encodeRecord(const RecordContent& content) {
  // The first 4096 bytes start zeroed, so space after the last word encodes as zeros, and floats
  // are appended from offset 4096.
  std::vector<std::uint8_t> bytes(kFloatStreamOffset, 0);
  std::size_t offset = 0;
  // Counts are narrowed to uint16 as written; keeping them below 65536 is the caller's rule.
  putWord(bytes, offset, static_cast<std::uint16_t>(content.scenes.size()));
  putWord(bytes, offset, static_cast<std::uint16_t>(content.clips.size()));
  putWord(bytes, offset, static_cast<std::uint16_t>(content.componentCounts.size()));
  for (const RecordScene& scene : content.scenes) putWord(bytes, offset, scene.factory);
  for (std::uint16_t components : content.componentCounts) putWord(bytes, offset, components);
  for (const RecordClip& clip : content.clips) putWord(bytes, offset, clip.blendMode);
  for (const RecordClip& clip : content.clips) putWord(bytes, offset, clip.interpolation);
  for (const RecordClip& clip : content.clips) {
    putWord(bytes, offset, static_cast<std::uint16_t>(clip.tracks.size()));
  }
  for (const RecordClip& clip : content.clips) {
    for (const RecordTrack& track : clip.tracks) putWord(bytes, offset, track.parameter);
  }
  for (const RecordClip& clip : content.clips) {
    for (const RecordTrack& track : clip.tracks) {
      putWord(bytes, offset, static_cast<std::uint16_t>(track.keys.size()));
    }
  }
  for (const RecordClip& clip : content.clips) {
    // Same Hermite test as the decoder, so flags are written exactly for the keys that
    // decodeRecord assigns them to.
    if (clip.interpolation != kHermiteInterpolation) continue;
    for (const RecordTrack& track : clip.tracks) {
      for (const RecordKey& key : track.keys) putWord(bytes, offset, key.flags);
    }
  }
  for (const RecordScene& scene : content.scenes) {
    putWord(bytes, offset, static_cast<std::uint16_t>(scene.settings.size()));
  }
  for (const RecordScene& scene : content.scenes) {
    for (const RecordSetting& setting : scene.settings) putWord(bytes, offset, setting.key);
  }
  for (const RecordScene& scene : content.scenes) {
    for (const RecordSetting& setting : scene.settings) putWord(bytes, offset, setting.value);
  }

  // Only stored deltas are written; start, end and time are rebuilt by the decoder's float
  // accumulation.
  for (const RecordClip& clip : content.clips) putFloat(bytes, clip.startDelta);
  for (const RecordClip& clip : content.clips) putFloat(bytes, clip.duration);
  for (const RecordClip& clip : content.clips) {
    for (const RecordTrack& track : clip.tracks) {
      for (const RecordKey& key : track.keys) putFloat(bytes, key.timeDelta);
    }
  }
  for (const RecordClip& clip : content.clips) {
    for (const RecordTrack& track : clip.tracks) {
      for (const RecordKey& key : track.keys) {
        for (float value : key.values) putFloat(bytes, value);
      }
    }
  }
  for (float value : content.defaults) putFloat(bytes, value);
  return bytes;
}

}  // namespace timeline
