/*
 * Turns a decoded record into live timeline objects and parameter values. Both functions run the
 * full decode, and loadTimeline throws on the first fault. Otherwise it builds scenes, plain
 * clips, parameters, clip contents, defaults and scene settings in that order. Default slots
 * depend on the bases addParameter assigns, and settings go to scenes already built.
 */
#include "timeline/Record.h"

#include <memory>

#include "timeline/RecordFormat.h"

namespace timeline {

std::string validateRecord(std::span<const std::uint8_t> record, std::size_t factoryCount) {
  RecordContent content;
  return decodeRecord(record, factoryCount, content);
}

void loadTimeline(std::span<const std::uint8_t> record, Timeline& timeline, ParameterStore& store) {
  RecordContent content;
  const std::string fault = decodeRecord(record, timeline.factories.size(), content);
  if (!fault.empty()) throw RecordError(fault);

  for (const RecordScene& entry : content.scenes) {
    // The first sceneCount clips are built by their scene factory: scenes keeps a raw pointer
    // while clips takes ownership of the same object. Plain clips fill the remaining entries.
    std::unique_ptr<Scene> scene = timeline.factories[entry.factory]();
    timeline.scenes.push_back(scene.get());
    timeline.clips.push_back(std::move(scene));
  }
  for (std::size_t c = content.scenes.size(); c < content.clips.size(); ++c) {
    timeline.clips.push_back(std::make_unique<Clip>());
  }

  for (std::uint16_t components : content.componentCounts) store.addParameter(components);

  for (std::size_t c = 0; c < content.clips.size(); ++c) {
    const RecordClip& source = content.clips[c];
    Clip& clip = *timeline.clips[c];
    clip.start = source.start;
    clip.end = source.end;
    clip.blendMode = source.blendMode;
    clip.interpolation = source.interpolation;
    clip.tracks.reserve(source.tracks.size());
    for (const RecordTrack& sourceTrack : source.tracks) {
      Track& track = clip.tracks.emplace_back();
      track.parameter = sourceTrack.parameter;
      track.keys.reserve(sourceTrack.keys.size());
      for (const RecordKey& sourceKey : sourceTrack.keys) {
        Keyframe& key = track.keys.emplace_back();
        key.time = sourceKey.time;
        // Only the low 8 bits count; evaluation reads them as a signed byte.
        key.flags = sourceKey.flags & 0xff;
        key.values = sourceKey.values;
      }
    }
  }

  std::size_t slot = 0;
  for (int32_t p = 0; p < store.parameterCount(); ++p) {
    ParameterInfo& info = store.parameterInfo(p);
    for (int32_t c = 0; c < info.componentCount; ++c) {
      // content.defaults is in slot order, which lines up because addParameter on an empty store
      // assigns consecutive bases. Each value is written to both the current and the previous
      // arrays, so they start equal.
      const float value = content.defaults[slot++];
      store.valueAt(info.base + c) = value;
      store.previousValueAt(info.base + c) = value;
      info.defaults.push_back(value);
    }
  }

  for (std::size_t s = 0; s < content.scenes.size(); ++s) {
    for (const RecordSetting& setting : content.scenes[s].settings) {
      timeline.scenes[s]->addSetting(setting.key, setting.value);
    }
  }
}

}  // namespace timeline
