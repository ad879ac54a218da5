/*
 * Condenses a record into a RecordShape by walking every clip, its tracks and their keys once,
 * then compares two shapes fact by fact and renders one as '#' comment lines. measureShape fills
 * the counts and the sorted distinct sets. shapeDifferences and describeShape only read a finished
 * shape, and both format value sets through listText so they read alike.
 */
#include "timeline/RecordShape.h"

#include <algorithm>

namespace timeline {

namespace {

// Keeps `values` ascending and free of repeats, provided it already is. lower_bound finds the
// insertion point, and an equal element there means the value is present. Adding 4 to {1, 4}
// leaves it unchanged; adding 2 gives {1, 2, 4}.
void addDistinct(std::vector<std::uint16_t>& values, std::uint16_t value) {
  const auto at = std::lower_bound(values.begin(), values.end(), value);
  if (at == values.end() || *at != value) values.insert(at, value);
}

std::string listText(const std::vector<std::uint16_t>& values) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) {
    // The separator before each value is nothing for the first, ' and ' before the last and ', '
    // otherwise. So {0, 1, 4} reads '0, 1 and 4', {1, 4} reads '1 and 4', and an empty list reads
    // 'none'.
    text += (i == 0 ? "" : i + 1 == values.size() ? " and " : ", ") + std::to_string(values[i]);
  }
  return values.empty() ? "none" : text;
}

}  // namespace

RecordShape measureShape(const RecordContent& content) {
  RecordShape shape;
  // Scenes are the leading clips, so the rest are plain: 29 clips with 2 scenes give 27. The min
  // keeps the unsigned difference from wrapping when scenes outnumber clips.
  shape.plainClips = content.clips.size() - std::min(content.clips.size(), content.scenes.size());
  bool anyFlags = false;
  for (const RecordClip& clip : content.clips) {
    addDistinct(shape.blendModes, clip.blendMode);
    addDistinct(shape.interpolations, clip.interpolation);
    const bool hermite = clip.interpolation == kHermiteInterpolation;
    if (hermite) ++shape.hermiteClips;
    shape.tracks += clip.tracks.size();
    for (const RecordTrack& track : clip.tracks) {
      if (track.parameter == 0) ++shape.remapTracks;
      shape.keys += track.keys.size();
      for (const RecordKey& key : track.keys) {
        shape.keyValues += key.values.size();
        if (!hermite) continue;
        ++shape.hermiteKeys;
        const std::uint16_t flags = key.flags & 0xff;
        // The first Hermite key seeds both bounds and later ones widen them. With no Hermite key
        // both stay 0.
        shape.lowestFlags = anyFlags ? std::min(shape.lowestFlags, flags) : flags;
        shape.highestFlags = anyFlags ? std::max(shape.highestFlags, flags) : flags;
        anyFlags = true;
      }
    }
  }
  // Stream ends are not measured from the clips; they are copied as they stand from the content.
  shape.wordStreamEnd = content.wordStreamEnd;
  shape.floatStreamEnd = content.floatStreamEnd;
  return shape;
}

std::vector<std::string> shapeDifferences(const RecordShape& shape, const RecordShape& expected) {
  std::vector<std::string> differences;
  const auto count = [&](const char* what, std::size_t has, std::size_t wants) {
    if (has != wants) {
      differences.push_back(std::string(what) + " " + std::to_string(has) + ", not " + std::to_string(wants));
    }
  };
  const auto set = [&](const char* what, const std::vector<std::uint16_t>& has,
                       const std::vector<std::uint16_t>& wants) {
    if (has != wants) differences.push_back(std::string(what) + " " + listText(has) + ", not " + listText(wants));
  };
  count("plain clips", shape.plainClips, expected.plainClips);
  count("tracks", shape.tracks, expected.tracks);
  count("keys", shape.keys, expected.keys);
  count("key values", shape.keyValues, expected.keyValues);
  set("blend modes", shape.blendModes, expected.blendModes);
  set("interpolation kinds", shape.interpolations, expected.interpolations);
  count("Hermite clips", shape.hermiteClips, expected.hermiteClips);
  count("keys in Hermite clips", shape.hermiteKeys, expected.hermiteKeys);
  // The flag bounds are compared as one range, so a mismatch yields a single line such as 'Hermite
  // flags 0 to 5, not 0 to 3'.
  if (shape.lowestFlags != expected.lowestFlags || shape.highestFlags != expected.highestFlags) {
    differences.push_back("Hermite flags " + std::to_string(shape.lowestFlags) + " to " +
                          std::to_string(shape.highestFlags) + ", not " +
                          std::to_string(expected.lowestFlags) + " to " +
                          std::to_string(expected.highestFlags));
  }
  count("tracks driving parameter 0", shape.remapTracks, expected.remapTracks);
  count("16-bit stream end", shape.wordStreamEnd, expected.wordStreamEnd);
  count("float stream end", shape.floatStreamEnd, expected.floatStreamEnd);
  return differences;
}

std::string describeShape(const RecordShape& shape) {
  std::string text;
  text += "# " + std::to_string(shape.tracks) + " tracks, " + std::to_string(shape.keys) + " keys, " +
          std::to_string(shape.keyValues) + " key values\n";
  text += "# blend modes " + listText(shape.blendModes) + "; interpolation kinds " +
          listText(shape.interpolations) + "\n";
  text += "# " + std::to_string(shape.hermiteClips) + " Hermite clips with " +
          std::to_string(shape.hermiteKeys) + " keys";
  // The flag range only means something when a Hermite key exists; otherwise both bounds are just
  // their 0 defaults.
  if (shape.hermiteKeys > 0) {
    text += ", flags " + std::to_string(shape.lowestFlags) + " to " + std::to_string(shape.highestFlags);
  }
  text += "\n# " + std::to_string(shape.remapTracks) + " tracks drive parameter 0 (time remap)\n";
  return text;
}

}  // namespace timeline
