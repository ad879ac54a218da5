/*
 * Tests the text form of a record. compileRecordSource turns lines of parameters, scenes, clips,
 * tracks and keys, written in absolute times, into record bytes, decoded content and parameter
 * names. On failure it gives an error of the form "file:line: rule" at the first offending line.
 * Further tests cover checkUniformBindings against a binding table and checkRecordShape against a
 * shape measured from a reference record. Another checks that formatRecordSource followed by
 * compileRecordSource gives back the same bytes. Malformed cases are appended after a shared
 * prelude.
 */
#include "timeline/RecordSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "timeline/EmbeddedRecord.h"
#include "timeline/Record.h"

namespace timeline {
namespace {

// Lines 1 to 4 of every malformed source below.
constexpr const char* kPrelude =
    "parameter timeRemap 1 -1\n"
    "parameter position @1 3 1 1 1   # a comment\n"
    "scene main -1 100\n"
    "  setting 3 32\n";

TEST(RecordSource, CompilesAbsoluteTimesIntoDeltas) {
  const std::string source = std::string(kPrelude) +
                             "scene end-marker 100 108\n"
                             "\n"
                             "clip 4 6\n"
                             "  blend add\n"
                             "  interpolation hermite\n"
                             "  track position\n"
                             "    key -0.5 flags 3 1 2 3\n"
                             "    key 2 4 5 6\n"
                             "  track timeRemap\n"
                             "clip 0 1\n";
  const SourceResult result = compileRecordSource(source, "show.txt");
  ASSERT_EQ(result.error, "");
  const RecordContent& content = result.record.content;
  EXPECT_EQ(result.record.parameterNames, (std::vector<std::string>{"timeRemap", "position"}));
  ASSERT_EQ(content.clips.size(), 4u);
  ASSERT_EQ(content.scenes.size(), 2u);
  EXPECT_EQ(content.scenes[0].factory, kMainSceneFactory);
  EXPECT_EQ(content.scenes[1].factory, kEndMarkerFactory);
  // Absolute starts become deltas from the previous clip's start: -1, then 100 - (-1) = 101, then
  // 4 - 100 = -96, then 0 - 4 = -4. Durations are end minus start, for example 6 - 4 = 2.
  const float startDeltas[] = {-1.0f, 101.0f, -96.0f, -4.0f};
  const float durations[] = {101.0f, 8.0f, 2.0f, 1.0f};
  for (std::size_t c = 0; c < 4; ++c) {
    EXPECT_EQ(content.clips[c].startDelta, startDeltas[c]) << c;
    EXPECT_EQ(content.clips[c].duration, durations[c]) << c;
  }
  const RecordClip& clip = content.clips[2];
  // "blend add" compiles to blend mode 1, and "interpolation hermite" to kind 4.
  EXPECT_EQ(clip.blendMode, 1);
  EXPECT_EQ(clip.interpolation, 4);
  ASSERT_EQ(clip.tracks.size(), 2u);
  ASSERT_EQ(clip.tracks[0].keys.size(), 2u);
  EXPECT_EQ(clip.tracks[0].keys[0].timeDelta, -0.5f);
  // Key times become deltas from the previous key, the first measured from 0: -0.5, then 2 -
  // (-0.5) = 2.5.
  EXPECT_EQ(clip.tracks[0].keys[1].timeDelta, 2.5f);
  EXPECT_EQ(clip.tracks[0].keys[0].flags, 3);
  // A key written without "flags" gets flags 0.
  EXPECT_EQ(clip.tracks[0].keys[1].flags, 0);
  EXPECT_EQ(clip.tracks[0].keys[1].values, (std::vector<float>{4.0f, 5.0f, 6.0f}));
  // A track with no key lines is kept as an empty track.
  EXPECT_TRUE(clip.tracks[1].keys.empty());

  // The loader gives back the authored beats.
  Timeline timeline;
  // Two factories are registered so that both factory indices in the record resolve; only times
  // are checked after loading.
  registerSceneFactory(timeline, [] { return std::make_unique<EndMarkerScene>(); });
  registerSceneFactory(timeline, [] { return std::make_unique<Scene>(); });
  ParameterStore store;
  // Loading sums the deltas back into the times that were written in the source.
  loadTimeline(result.record.bytes, timeline, store);
  EXPECT_EQ(timeline.clips[2]->start, 4.0f);
  EXPECT_EQ(timeline.clips[2]->end, 6.0f);
  EXPECT_EQ(timeline.clips[3]->start, 0.0f);
  EXPECT_EQ(timeline.clips[2]->tracks[0].keys[1].time, 2.0f);
}

struct Malformed {
  const char* name;
  std::string lines;  // appended after the prelude
  int line;
  const char* rule;   // part of the expected message
};

std::ostream& operator<<(std::ostream& out, const Malformed& m) { return out << m.name; }

class MalformedSource : public testing::TestWithParam<Malformed> {};

TEST_P(MalformedSource, IsRejectedAtItsLine) {
  const Malformed& m = GetParam();
  const SourceResult result = compileRecordSource(std::string(kPrelude) + m.lines, "t.txt");
  // The expected line counts the prelude, so the first appended line is 5.
  const std::string prefix = "t.txt:" + std::to_string(m.line) + ": ";
  // rfind with position 0 matches only at the start, so the error must begin with the file and
  // line prefix.
  EXPECT_EQ(result.error.rfind(prefix, 0), 0u) << result.error;
  EXPECT_NE(result.error.find(m.rule), std::string::npos) << result.error;
}

// Each generated parameter has one component and one default, and so takes one more entry of the
// 16-bit stream.
std::string manyParameters(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += "parameter q" + std::to_string(i) + " 1 0\n";
  return lines;
}

// A leading blank line, as in WrongDefaultCount, moves the statement one line down. In WrongBase
// the prelude's position occupies slots 1 to 3, so a new parameter can only start at slot 4. In
// UnreachableStart the start is reached by adding a float delta to -1, and no such sum equals 0.1.
// The overflow case reaches 12 + 2037 = 2049 two-byte entries, which is 4098 bytes, while 2048
// entries end exactly at 4096.
std::vector<Malformed> malformedSources() {
  return {
    {"UnknownStatement", "clip 0 1\nframe 3\n", 6, "unknown statement 'frame'"},
    {"DuplicateParameter", "parameter position 1 0\n", 5, "already declared on line 2"},
    {"WrongDefaultCount", "\nparameter colour 3 1 1\n", 6, "3 components but 2 defaults"},
    {"WrongBase", "parameter colour @5 1 0\n", 5, "starts at slot 4, not at @5"},
    {"NoComponents", "parameter empty 0\n", 5, "component count of 'empty' is 0"},
    {"TooManyComponents", "parameter big 17 0\n", 5, "component count '17'"},
    {"BadName", "parameter 3d 1 0\n", 5, "not an identifier"},
    {"UnknownFactory", "scene intro 0 1\n", 5, "unknown scene factory 'intro'"},
    {"SceneAfterPlainClip", "clip 0 1\nscene main 1 2\n", 6, "scenes must come before the plain clips"},
    {"SettingInPlainClip", "clip 0 1\n  setting 1 0\n", 6, "setting outside a scene"},
    {"SettingOutOfRange", "  setting 1 65536\n", 5, "from 0 to 65535"},
    {"EmptySpan", "clip 3 3\n", 5, "not after its start"},
    {"UnreachableStart", "clip 0.1 1\n", 5, "start 0.1 cannot be reached from -1 in single precision (nearest: 0.100000024)"},
    {"NotANumber", "clip nan 1\n", 5, "not a finite number"},
    {"InfiniteValue", "clip 0 1\n  track timeRemap\n    key 0 inf\n", 7, "not a finite number"},
    {"UnknownTrackParameter", "clip 0 1\n  track speed\n", 6, "unknown parameter 'speed'"},
    {"KeyOutsideTrack", "clip 0 1\n  key 0 1\n", 6, "key outside a track"},
    {"RepeatedKeyTime", "clip 0 1\n  track timeRemap\n    key 1 0\n    key 1 0\n", 8,
     "does not come after the previous key time 1"},
    {"FlagsWithoutHermite", "clip 0 1\n  track timeRemap\n    key 0 flags 1 0\n", 7,
     "only allowed in clips with hermite interpolation"},
    {"FlagsBeyondByte", "clip 0 1\n  interpolation hermite\n  track timeRemap\n    key 0 flags 256 0\n", 8,
     "from 0 to 255"},
    {"WrongValueCount", "clip 0 1\n  track position\n    key 0 1 2\n", 7, "takes 3 values per key, not 2"},
    {"InterpolationAfterTrack", "clip 0 1\n  track position\n  interpolation step\n", 7,
     "must come before the clip's tracks"},
    {"BlendTwice", "clip 0 1\n  blend add\n  blend set\n", 7, "already given"},
    {"UnknownBlend", "clip 0 1\n  blend screen\n", 6, "unknown blend 'screen'"},
    // The prelude takes 12 entries of the 16-bit stream, each parameter one
    // more: the 2037th added parameter is the first past offset 4096.
    {"WordStreamOverflow", manyParameters(2037), 4 + 2037, "past offset 4096"},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, MalformedSource, testing::ValuesIn(malformedSources()),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(RecordSource, BlendBeforeAnyClipIsRejected) {
  // "blend" appears before any scene or clip has opened, so there is nothing for it to apply to.
  const SourceResult result = compileRecordSource("parameter a 1 0\nblend add\n", "t.txt");
  EXPECT_EQ(result.error, "t.txt:2: blend outside a scene or clip");
}

struct BadBinding {
  const char* name;
  const char* table;
  const char* error;
};

std::ostream& operator<<(std::ostream& out, const BadBinding& b) { return out << b.name; }

class BindingCheck : public testing::TestWithParam<BadBinding> {};

TEST_P(BindingCheck, PointsAtTheRow) {
  // The prelude alone must compile; its record is what the tables are checked against.
  const SourceResult result = compileRecordSource(kPrelude, "t.txt");
  ASSERT_EQ(result.error, "");
  // checkUniformBindings returns an empty string when every row starts a parameter and fits its
  // width; otherwise it names the first bad row. In SoundTable, slot 1 starts position, which has
  // three components, and slot 0 starts timeRemap, which has one.
  EXPECT_EQ(checkUniformBindings(result.record, GetParam().table, "b.txt"), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BindingCheck,
    testing::Values(
        BadBinding{"SoundTable", "# program location slot components\n 0 1 1 3\n 0 2 1 2\n0 0 0 1\n", ""},
        BadBinding{"InsideAParameter", "0 1 1 3\n\n17 5 2 1\n",
                   "b.txt:3: program 17 location 5 reads 1 components from slot 2, which is not "
                   "the first slot of a parameter"},
        BadBinding{"WiderThanTheParameter", "0 4 0 2\n",
                   "b.txt:1: program 0 location 4 reads 2 components from slot 0, but parameter "
                   "'timeRemap' (line 1) has only 1"},
        BadBinding{"NotFourNumbers", "0 4 0\n", "b.txt:1: expected 'program location slot components'"}),
    [](const auto& test) { return std::string(test.param.name); });

// A small record whose own shape the cases below break one fact at a time.
constexpr const char* kShapedClips =
    "scene end-marker 100 108\n"     // line 5
    "clip 0 4\n"                     // line 6
    "  interpolation hermite\n"
    "  track position\n"             // line 8
    "    key 0 flags 3 0 0 0\n"      // line 9
    "    key 2 flags 0 1 1 1\n"      // line 10
    "clip 4 8\n"                     // line 11
    "  track position\n"
    "    key 0 1 2 3\n";             // line 13

struct ShapeCase {
  const char* name;
  std::string from, to;  // the edit of kShapedClips
  const char* error;     // expected message; empty when the shape holds
};

std::ostream& operator<<(std::ostream& out, const ShapeCase& c) { return out << c.name; }

class ShapeCheck : public testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeCheck, PointsAtTheBreakingLine) {
  // The reference shape is measured from the unedited record. One textual edit is applied, and the
  // edited source must still compile, so only checkRecordShape can catch the difference.
  const SourceResult sound = compileRecordSource(std::string(kPrelude) + kShapedClips, "t.txt");
  ASSERT_EQ(sound.error, "");
  const RecordShape expected = measureShape(sound.record.content);

  std::string clips = kShapedClips;
  const ShapeCase& c = GetParam();
  if (!c.from.empty()) {
    // Only the first occurrence of the text is replaced.
    const std::size_t at = clips.find(c.from);
    ASSERT_NE(at, std::string::npos);
    clips.replace(at, c.from.size(), c.to);
  }
  const SourceResult edited = compileRecordSource(std::string(kPrelude) + clips, "t.txt");
  ASSERT_EQ(edited.error, "");
  // In OneKeyMore one added key raises the key count from 3 to 4 and the values from 9 to 12. The
  // float stream end grows by 16 bytes: one time delta and three values at four bytes each, 4192
  // to 4208. Totals that no single line causes are reported at the first clip's line.
  EXPECT_EQ(checkRecordShape(edited.record, expected, "t.txt"), c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShapeCheck,
    testing::Values(
        ShapeCase{"Sound", "", "", ""},
        ShapeCase{"BlendMode", "clip 4 8\n", "clip 4 8\n  blend add\n",
                  "t.txt:11: the clip blends with mode 1, which the record's shape does not allow"},
        ShapeCase{"InterpolationKind", "clip 4 8\n", "clip 4 8\n  interpolation cosine\n",
                  "t.txt:11: the clip interpolates with kind 3, which the record's shape does not allow"},
        ShapeCase{"FlagsOutOfRange", "flags 0 1", "flags 4 1", "t.txt:10: flags 4 lie outside 0 to 3"},
        ShapeCase{"RemapTrack", "    key 0 1 2 3\n", "    key 0 1 2 3\n  track timeRemap\n    key 0 0.5\n",
                  "t.txt:14: the track drives parameter 0 'timeRemap', which the record's shape leaves undriven"},
        ShapeCase{"OneKeyMore", "    key 0 1 2 3\n", "    key 0 1 2 3\n    key 1 1 2 3\n",
                  "t.txt:6: the record's shape differs: keys 4, not 3; key values 12, not 9; "
                  "float stream end 4208, not 4192"},
        ShapeCase{"FlagsNarrower", "flags 3 0", "flags 1 0",
                  "t.txt:6: the record's shape differs: Hermite flags 0 to 1, not 0 to 3"}),
    [](const auto& test) { return std::string(test.param.name); });

// The listing of `show-record dump` is itself source: compiling the listing of
// the embedded record gives back the record.
TEST(RecordSource, ListingOfTheEmbeddedRecordCompilesBackToIt) {
  RecordContent content;
  // The embedded record is decoded with two factories.
  ASSERT_EQ(decodeRecord(embeddedRecord(), 2, content), "");
  const std::string listing = formatRecordSource(content, embeddedParameterNames());
  const SourceResult result = compileRecordSource(listing, "listing");
  ASSERT_EQ(result.error, "");
  // Formatting then compiling must reproduce the embedded record byte for byte, together with its
  // parameter names.
  EXPECT_EQ(result.record.bytes, std::vector<std::uint8_t>(embeddedRecord().begin(), embeddedRecord().end()));
  const auto names = embeddedParameterNames();
  EXPECT_EQ(result.record.parameterNames, std::vector<std::string>(names.begin(), names.end()));
}

TEST(RecordSource, ListingWithoutNamesCompilesBackToTheSameRecord) {
  const std::string source = std::string(kPrelude) +
                             "clip 0.5 0.7\n  interpolation hermite\n  track position\n"
                             "    key 0.3 flags 2 0.1 0.2 0.3\n    key 1.25 0 0 0\n";
  const SourceResult first = compileRecordSource(source, "t.txt");
  ASSERT_EQ(first.error, "");
  RecordContent content;
  ASSERT_EQ(decodeRecord(first.record.bytes, 2, content), "");
  // Without names, parameters are listed as p followed by their index, with base, component count
  // and defaults, so the listing still compiles.
  const std::string listing = formatRecordSource(content, {});
  EXPECT_NE(listing.find("parameter p1 @1 3 1 1 1"), std::string::npos) << listing;
  const SourceResult second = compileRecordSource(listing, "listing");
  ASSERT_EQ(second.error, "");
  // The nameless listing must still compile to the same bytes as the first compilation.
  EXPECT_EQ(second.record.bytes, first.record.bytes);
}

}  // namespace
}  // namespace timeline
