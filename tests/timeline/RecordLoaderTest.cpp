/*
 * Tests how built records are validated and loaded into a Timeline and ParameterStore.
 * RecordBuilder serializes scenes, clips and parameters; clips are given as a start delta and a
 * duration, and keys as time deltas. One table holds sound records: each is validated against the
 * registered factory count, loaded, checked for scene and clip identity, then checked by its own
 * lambda. Another table holds corruptions of a single sound record: validateRecord must describe
 * each one, and loadTimeline must throw RecordError with nothing built.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "tests/timeline/RecordTestSupport.h"
#include "timeline/Record.h"

namespace timeline {
namespace {

using test::clip;
using test::BuiltKey;
using test::BuiltScene;
using test::BuiltTrack;
using test::RecordBuilder;
using test::TaggedScene;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

struct Loaded {
  // The show's scene factories are registered so that the factory indices written in the records
  // resolve.
  Timeline timeline = test::timelineWithShowFactories();
  ParameterStore store;
};

struct LoaderCase {
  const char* name;
  RecordBuilder record;
  std::function<void(const Loaded&)> check;
};

std::ostream& operator<<(std::ostream& out, const LoaderCase& c) { return out << c.name; }

class RecordLoader : public testing::TestWithParam<LoaderCase> {};

TEST_P(RecordLoader, BuildsWhatTheRecordSays) {
  Loaded loaded;
  const std::vector<std::uint8_t> bytes = GetParam().record.bytes();
  // Validation runs first, bounded by the number of registered factories, so a load that follows
  // works on a record already accepted.
  ASSERT_EQ(validateRecord(bytes, loaded.timeline.factories.size()), "");
  loadTimeline(bytes, loaded.timeline, loaded.store);
  // Clip i and scene i are one object; plain clips follow the scenes.
  ASSERT_LE(loaded.timeline.scenes.size(), loaded.timeline.clips.size());
  for (std::size_t i = 0; i < loaded.timeline.scenes.size(); ++i) {
    // Scenes come first among the clips: scene i and clip i must be the very same object.
    EXPECT_EQ(static_cast<Clip*>(loaded.timeline.scenes[i]), loaded.timeline.clips[i].get());
  }
  GetParam().check(loaded);
}

// 2^24: adding 1 in single precision rounds back to it, in double it does not.
constexpr float kBig = 16777216.0f;

const LoaderCase kLoaderCases[] = {
    {"ScenesOnly",
     {.scenes = {{1, {{3, 32}}}, {0, {}}},
      .clips = {clip(-1.0f, 101.0f), clip(101.0f, 8.0f)},
      .parameters = {{-1.0f}}},
     [](const Loaded& l) {
       ASSERT_EQ(l.timeline.clips.size(), 2u);
       ASSERT_EQ(l.timeline.scenes.size(), 2u);
       const auto* main = dynamic_cast<const TaggedScene*>(l.timeline.scenes[0]);
       ASSERT_NE(main, nullptr);
       EXPECT_EQ(main->tag, 1);
       EXPECT_NE(dynamic_cast<const EndMarkerScene*>(l.timeline.scenes[1]), nullptr);
       // Clip starts add up from the previous clip's start: -1, then -1 + 101 = 100; the end is
       // start plus duration, here 100 + 8 = 108.
       EXPECT_EQ(l.timeline.clips[0]->start, -1.0f);
       EXPECT_EQ(l.timeline.clips[0]->end, 100.0f);
       EXPECT_EQ(l.timeline.clips[1]->start, 100.0f);
       EXPECT_EQ(l.timeline.clips[1]->end, 108.0f);
       // The main scene's only setting, key 3 with value 32, is found by key.
       EXPECT_EQ(l.timeline.scenes[0]->setting(3), 32);
       EXPECT_TRUE(l.timeline.scenes[1]->settings.empty());
     }},
    {"ClipWithoutTracksAndTrackWithoutKeys",
     {.scenes = {{0, {}}},
      .clips = {clip(0.0f, 1.0f),
                clip(0.0f, 2.0f),
                clip(0.0f, 3.0f, 0, 1, {{1, {}}, {0, {{0.5f, 0, {7.0f}}}}})},
      .parameters = {{0.0f}, {1.0f, 2.0f}}},
     [](const Loaded& l) {
       ASSERT_EQ(l.timeline.clips.size(), 3u);
       EXPECT_TRUE(l.timeline.clips[1]->tracks.empty());
       const Clip& clip = *l.timeline.clips[2];
       ASSERT_EQ(clip.tracks.size(), 2u);
       // A track's parameter index is kept as written, even on a track with no keys.
       EXPECT_EQ(clip.tracks[0].parameter, 1);
       EXPECT_TRUE(clip.tracks[0].keys.empty());
       // The empty track takes no times or values: the next track's key still
       // reads its own.
       ASSERT_EQ(clip.tracks[1].keys.size(), 1u);
       EXPECT_EQ(clip.tracks[1].keys[0].time, 0.5f);
       EXPECT_EQ(clip.tracks[1].keys[0].values, std::vector<float>{7.0f});
       EXPECT_EQ(l.store.parameterInfo(1).defaults, (std::vector<float>{1.0f, 2.0f}));
     }},
    {"FlagsOnlyForHermiteClips",
     {.scenes = {{1, {{1, 5}}}},
      .clips = {clip(0.0f, 10.0f),
                clip(0.0f, 4.0f, 0, 1, {{0, {{0.0f, 3, {1.0f}}, {1.0f, 3, {2.0f}}}}}),
                clip(0.0f, 4.0f, 0, 4,
                     {{0, {{0.0f, 1, {3.0f}}, {2.0f, 0x1ff, {4.0f}}}}, {1, {{0.25f, 2, {5.0f, 6.0f}}}}}),
                clip(0.0f, 4.0f, 0, 3, {{0, {{0.0f, 3, {8.0f}}}}})},
      .parameters = {{0.0f}, {0.0f, 0.0f}}},
     [](const Loaded& l) {
       // Collects the flags of one track's keys, in key order.
       const auto flagsOf = [&](std::size_t clip, std::size_t track) {
         std::vector<int32_t> flags;
         for (const Keyframe& key : l.timeline.clips[clip]->tracks[track].keys) flags.push_back(key.flags);
         return flags;
       };
       // Clip 1 interpolates with kind 1, so the flags 3 written for it come back as 0; clip 3
       // with kind 3 behaves the same. Only the kind-4 clip keeps flags.
       EXPECT_EQ(flagsOf(1, 0), (std::vector<int32_t>{0, 0}));
       EXPECT_EQ(flagsOf(2, 0), (std::vector<int32_t>{1, 0xff}));  // low 8 bits kept
       EXPECT_EQ(flagsOf(2, 1), (std::vector<int32_t>{2}));
       EXPECT_EQ(flagsOf(3, 0), (std::vector<int32_t>{0}));
       EXPECT_EQ(l.timeline.clips[2]->interpolation, kHermite);
       // Sections after the flags are read from the right place.
       EXPECT_EQ(l.timeline.scenes[0]->setting(1), 5);
       EXPECT_EQ(l.timeline.clips[3]->tracks[0].keys[0].values, std::vector<float>{8.0f});
     }},
    {"NegativeStartDeltaAndSinglePrecisionSums",
     {.scenes = {},
      .clips = {clip(10.0f, 5.0f, 1, 0),
                clip(-10.0f, 2.0f, 2, 7),
                clip(kBig, 1.0f),
                clip(1.0f, 1.0f),
                clip(1.0f, 1.0f, 0, 1, {{0, {{kBig, 0, {0.0f}}, {3.0f, 0, {0.0f}}, {3.0f, 0, {0.0f}}}}})},
      .parameters = {{0.0f}}},
     [](const Loaded& l) {
       ASSERT_EQ(l.timeline.clips.size(), 5u);
       EXPECT_TRUE(l.timeline.scenes.empty());
       EXPECT_EQ(l.timeline.clips[0]->start, 10.0f);
       EXPECT_EQ(l.timeline.clips[0]->end, 15.0f);
       // The second start delta -10 is added to the previous start 10, giving 0.
       EXPECT_EQ(l.timeline.clips[1]->start, 0.0f);
       EXPECT_EQ(l.timeline.clips[1]->end, 2.0f);
       EXPECT_EQ(l.timeline.clips[0]->blendMode, 1);
       // Blend mode and interpolation are stored as written, including kind 7, which names no
       // known curve.
       EXPECT_EQ(l.timeline.clips[0]->interpolation, 0);
       EXPECT_EQ(l.timeline.clips[1]->blendMode, 2);
       EXPECT_EQ(l.timeline.clips[1]->interpolation, 7);
       // Each partial sum is rounded to float (ties to even): 2^24 + 1 + 1
       // stays 2^24, and 2^24 + 3 + 3 gives 2^24 + 4, then 2^24 + 8 where one
       // rounding of the whole sum would give 2^24 + 6.
       EXPECT_EQ(l.timeline.clips[3]->start, kBig);
       EXPECT_EQ(l.timeline.clips[4]->start, kBig);
       EXPECT_EQ(l.timeline.clips[4]->tracks[0].keys[2].time, kBig + 8.0f);
     }},
    {"DuplicateAndMissingSettingKeys",
     {.scenes = {{1, {{4, 0}, {1, 9}, {4, 65535}}}, {1, {}}},
      .clips = {clip(0.0f, 1.0f), clip(1.0f, 1.0f)},
      .parameters = {}},
     [](const Loaded& l) {
       const Scene& first = *l.timeline.scenes[0];
       ASSERT_EQ(first.settings.size(), 3u);
       EXPECT_EQ(first.settings[2].value, 65535);
       EXPECT_EQ(first.setting(4), 0);  // the first of two
       EXPECT_EQ(first.setting(1), 9);
       // A key the scene lacks, here 3, gives -1, as does any key on a scene with no settings.
       EXPECT_EQ(first.setting(3), -1);
       EXPECT_EQ(l.timeline.scenes[1]->setting(4), -1);
       // A record with no parameters still loads and leaves the store empty.
       EXPECT_EQ(l.store.parameterCount(), 0);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, RecordLoader, testing::ValuesIn(kLoaderCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A sound record touching every section; the corruptions below break it.
RecordBuilder soundRecord() {
  // One main scene and two clips: clip 0 belongs to the scene, and clip 1 is a kind-4 clip with
  // one track on the three-component parameter 1 carrying two flagged keys.
  return {.scenes = {{1, {{3, 32}}}},
          .clips = {clip(0.0f, 10.0f), clip(1.0f, 2.0f, 0, 4, {{1, {{0.0f, 1, {1, 2, 3}}, {0.5f, 2, {4, 5, 6}}}}})},
          .parameters = {{-1.0f}, {0.0f, 0.0f, 0.0f}}};
}

struct Corruption {
  const char* name;
  std::function<std::vector<std::uint8_t>()> bytes;
  const char* fault;  // part of the expected description
};

std::ostream& operator<<(std::ostream& out, const Corruption& c) { return out << c.name; }

// Edits the builder before serializing, for faults the record's fields can express.
std::vector<std::uint8_t> edited(const std::function<void(RecordBuilder&)>& edit) {
  RecordBuilder record = soundRecord();
  edit(record);
  return record.bytes();
}

// Edits the serialized bytes, for faults the builder cannot write, such as header words and
// truncation.
std::vector<std::uint8_t> patched(const std::function<void(std::vector<std::uint8_t>&)>& patch) {
  std::vector<std::uint8_t> bytes = soundRecord().bytes();
  patch(bytes);
  return bytes;
}

const Corruption kCorruptions[] = {
    {"ShorterThanHeader", [] { return std::vector<std::uint8_t>{1, 0, 1, 0, 0}; }, "6-byte header"},
    {"FactoryIndexNotRegistered", [] { return edited([](RecordBuilder& r) { r.scenes[0].factory = 2; }); },
     "factory index 2"},
    {"TrackParameterOutOfRange",
     [] { return edited([](RecordBuilder& r) { r.clips[1].tracks[0].parameter = 2; }); },
     "parameter 2 is not below the parameter count 2"},
    {"ZeroComponents", [] { return patched([](auto& b) { test::setWord(b, 8, 0); }); },
     "component count 0"},
    {"SeventeenComponents", [] { return patched([](auto& b) { test::setWord(b, 8, 17); }); },
     "component count 17"},
    {"RepeatedKeyTime",
     [] { return edited([](RecordBuilder& r) { r.clips[1].tracks[0].keys[1].timeDelta = 0.0f; }); },
     "not above 0"},
    {"DecreasingKeyTime",
     [] { return edited([](RecordBuilder& r) { r.clips[1].tracks[0].keys[1].timeDelta = -0.5f; }); },
     "not above 0"},
    // Positive, but lost in the single-precision sum: two keys at one time.
    {"KeyTimeDeltaLostInRounding",
     [] {
       return edited([](RecordBuilder& r) {
         // A first delta of 2^24 places the first key at 2^24; adding 1 in single precision rounds
         // back to 2^24, so both keys would share one time although the second delta is positive.
         r.clips[1].tracks[0].keys[0].timeDelta = kBig;
         r.clips[1].tracks[0].keys[1].timeDelta = 1.0f;
       });
     },
     "rounds back to it"},
    {"NaNKeyTimeDelta",
     [] { return edited([](RecordBuilder& r) { r.clips[1].tracks[0].keys[0].timeDelta = kNaN; }); },
     "time delta is NaN"},
    {"NaNStartDelta", [] { return edited([](RecordBuilder& r) { r.clips[0].startDelta = kNaN; }); },
     "start delta is NaN"},
    {"InfiniteDuration", [] { return edited([](RecordBuilder& r) { r.clips[1].duration = kInfinity; }); },
     "duration is +infinity"},
    {"WordStreamPastFloatStream",
     [] { return patched([](auto& b) { test::setWord(b, 4, 3000); }); }, "past offset 4096"},
    {"WordStreamPastEndOfRecord", [] { return patched([](auto& b) { b.resize(20); }); },
     "ends inside section"},
    {"FloatStreamTooShort", [] { return patched([](auto& b) { b.pop_back(); }); },
     "float stream demands"},
    {"FewerClipsThanScenes", [] { return patched([](auto& b) { test::setWord(b, 2, 0); }); },
     "clip count 0 is below the scene count 1"},
};

class RecordValidation : public testing::TestWithParam<Corruption> {};

TEST_P(RecordValidation, RejectsBeforeBuildingAnything) {
  const std::vector<std::uint8_t> bytes = GetParam().bytes();
  // Two factories are passed, so factory index 2 is the first one out of range.
  const std::string fault = validateRecord(bytes, 2);
  EXPECT_NE(fault.find(GetParam().fault), std::string::npos) << fault;

  Loaded loaded;
  // Loading must fail before anything is created: no clips, no scenes, no parameters and no slots
  // may be left behind.
  EXPECT_THROW(loadTimeline(bytes, loaded.timeline, loaded.store), RecordError);
  EXPECT_TRUE(loaded.timeline.clips.empty());
  EXPECT_TRUE(loaded.timeline.scenes.empty());
  EXPECT_EQ(loaded.store.parameterCount(), 0);
  EXPECT_EQ(loaded.store.slotCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordValidation, testing::ValuesIn(kCorruptions),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(RecordValidationBase, SoundRecordPassesAndTrailingBytesAreIgnored) {
  std::vector<std::uint8_t> bytes = soundRecord().bytes();
  EXPECT_EQ(validateRecord(bytes, 2), "");
  // A byte after the end of the float stream is not read, so validation still succeeds.
  bytes.push_back(0xee);
  EXPECT_EQ(validateRecord(bytes, 2), "");
  // A first key may sit before the clip start; only later deltas must be positive.
  RecordBuilder record = soundRecord();
  record.clips[1].tracks[0].keys[0].timeDelta = -3.0f;
  EXPECT_EQ(validateRecord(record.bytes(), 2), "");
}

}  // namespace
}  // namespace timeline
