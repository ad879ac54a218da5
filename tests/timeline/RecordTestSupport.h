// Helpers shared by the record tests: a small writer of the binary record,
// independent of the production encoder, and a timeline with the show's two
// factory slots.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "timeline/Timeline.h"

namespace timeline::test {

struct BuiltKey {
  float timeDelta = 0.0f;
  std::uint16_t flags = 0;  // written only for clips with interpolation 4
  std::vector<float> values;
};

struct BuiltTrack {
  std::uint16_t parameter = 0;
  std::vector<BuiltKey> keys;
};

struct BuiltClip {
  float startDelta = 0.0f;
  float duration = 1.0f;
  std::uint16_t blendMode = 0;
  std::uint16_t interpolation = 1;
  std::vector<BuiltTrack> tracks;
};

inline BuiltClip clip(float startDelta, float duration, std::uint16_t blendMode = 0,
                      std::uint16_t interpolation = 1, std::vector<BuiltTrack> tracks = {}) {
  return BuiltClip{startDelta, duration, blendMode, interpolation, std::move(tracks)};
}

struct BuiltScene {
  std::uint16_t factory = 0;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> settings;
};

// The record: scenes[i] is clips[i]; one defaults list per parameter, whose
// length is the parameter's component count.
struct RecordBuilder {
  std::vector<BuiltScene> scenes;
  std::vector<BuiltClip> clips;
  std::vector<std::vector<float>> parameters;

  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> out;
    auto word = [&](std::size_t value) {
      out.push_back(static_cast<std::uint8_t>(value & 0xff));
      out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xff));
    };
    word(scenes.size());
    word(clips.size());
    word(parameters.size());
    for (const BuiltScene& scene : scenes) word(scene.factory);
    for (const auto& defaults : parameters) word(defaults.size());
    for (const BuiltClip& clip : clips) word(clip.blendMode);
    for (const BuiltClip& clip : clips) word(clip.interpolation);
    for (const BuiltClip& clip : clips) word(clip.tracks.size());
    for (const BuiltClip& clip : clips)
      for (const BuiltTrack& track : clip.tracks) word(track.parameter);
    for (const BuiltClip& clip : clips)
      for (const BuiltTrack& track : clip.tracks) word(track.keys.size());
    for (const BuiltClip& clip : clips) {
      if (clip.interpolation != 4) continue;
      for (const BuiltTrack& track : clip.tracks)
        for (const BuiltKey& key : track.keys) word(key.flags);
    }
    for (const BuiltScene& scene : scenes) word(scene.settings.size());
    for (const BuiltScene& scene : scenes)
      for (const auto& setting : scene.settings) word(setting.first);
    for (const BuiltScene& scene : scenes)
      for (const auto& setting : scene.settings) word(setting.second);
    out.resize(4096, 0);

    auto number = [&](float value) {
      std::uint32_t bits;
      std::memcpy(&bits, &value, 4);
      for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(bits >> shift));
    };
    for (const BuiltClip& clip : clips) number(clip.startDelta);
    for (const BuiltClip& clip : clips) number(clip.duration);
    for (const BuiltClip& clip : clips)
      for (const BuiltTrack& track : clip.tracks)
        for (const BuiltKey& key : track.keys) number(key.timeDelta);
    for (const BuiltClip& clip : clips)
      for (const BuiltTrack& track : clip.tracks)
        for (const BuiltKey& key : track.keys)
          for (float value : key.values) number(value);
    for (const auto& defaults : parameters)
      for (float value : defaults) number(value);
    return out;
  }
};

inline void setWord(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::uint8_t>(value & 0xff);
  bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Stands in for the main scene; remembers which factory made it.
class TaggedScene : public Scene {
 public:
  explicit TaggedScene(int factoryTag) : tag(factoryTag) {}
  int tag;
};

// A timeline with the show's factories: 0 the end marker, 1 a stand-in for
// the main scene.
inline Timeline timelineWithShowFactories() {
  Timeline timeline;
  registerSceneFactory(timeline, [] { return std::make_unique<EndMarkerScene>(); });
  registerSceneFactory(timeline, [] { return std::make_unique<TaggedScene>(1); });
  return timeline;
}

}  // namespace timeline::test
