// Runs `show-record eval` on records written by the record tests' own writer,
// apart from the show's, and compares its lines with values worked out by hand.
#include <gtest/gtest.h>
#include <unistd.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/timeline/RecordTestSupport.h"

namespace {

// time is in beats from the clip's start; encode turns it into the delta from the previous key.
// flags is set to 1, 2 or 3 only on the Hermite tracks below.
struct KeySpec {
  float time;
  std::vector<float> values;
  uint16_t flags = 0;
};

// parameter names the slot the track drives.
struct TrackSpec {
  uint16_t parameter;
  std::vector<KeySpec> keys;
};

// startDelta counts from the previous clip's start: the clips below start at 0, 10, then -10
// brings the next back to beat 0.
struct ClipSpec {
  float startDelta;
  float duration;
  uint16_t blendMode;
  uint16_t interpolation;
  std::vector<TrackSpec> tracks;
};

using SceneSpec = timeline::test::BuiltScene;

struct RecordSpec {
  std::vector<SceneSpec> scenes;
  // One clip per scene, in scene order, before any other clip.
  std::vector<ClipSpec> clips;  // the scenes' clips first
  std::vector<std::vector<float>> defaults;
};

// Key times here are beats from the clip's start; the record tests' writer
// takes the deltas the record stores.
std::vector<uint8_t> encode(const RecordSpec& spec) {
  timeline::test::RecordBuilder record;
  record.scenes = spec.scenes;
  for (const ClipSpec& clip : spec.clips) {
    timeline::test::BuiltClip& built = record.clips.emplace_back(
        timeline::test::clip(clip.startDelta, clip.duration, clip.blendMode, clip.interpolation));
    for (const TrackSpec& track : clip.tracks) {
      timeline::test::BuiltTrack& builtTrack = built.tracks.emplace_back();
      builtTrack.parameter = track.parameter;
      float previous = 0.0f;
      for (const KeySpec& key : track.keys) {
        // Stores each key as the gap from the one before: the stair's times 0, 1, 2, 3 become 0,
        // 1, 1, 1.
        builtTrack.keys.push_back({key.time - previous, key.flags, key.values});
        previous = key.time;
      }
    }
  }
  record.parameters = spec.defaults;
  return record.bytes();
}

// Value slots: 0 remap, 1 step target, 2-3 a 2-vector, 4 cosine, 5 Catmull-Rom
// (multiplied), 6-8 Hermite with flags 1, 2 and 3 on the inner keys.
RecordSpec showLikeRecord() {
  // Holds 0 until beat 1 and 1 from beat 2; smoothStair is the same with flags 3 on every key.
  const std::vector<KeySpec> stair = {{0, {0}}, {1, {0}}, {2, {1}}, {3, {1}}};
  const std::vector<KeySpec> smoothStair = {{0, {0}, 3}, {1, {0}, 3}, {2, {1}, 3}, {3, {1}, 3}};
  RecordSpec spec;
  // Scene 0 uses factory 1 and scene 1 factory 0; the failure test swaps scene 0's factory for an
  // unknown one.
  spec.scenes = {{1, {{4, 0}, {3, 32}}}, {0, {}}};
  // One entry per parameter: the 2-vector parameter's pair fills slots 2 and 3, so eight entries
  // cover the nine slots printed at beat -1.
  spec.defaults = {{-1}, {10}, {1, 2}, {0}, {5}, {0}, {0}, {0}};
  // Slots 2-3 add to their defaults (1, 2): at beat 0.5 the keys (0, 0) to (4, -8) give (0.5, -1),
  // printed as 1.5 1. At beat 3 they give (3, -6), printed as 4 -4.
  spec.clips = {
      {0, 10, 0, 1, {}},  // scene 0: [0, 10)
      {10, 5, 0, 1, {}},  // scene 1: [10, 15)
      // Back to beat 0 after the scenes.
      {-10, 8, 0, 0, {{1, {{0, {1}}, {2, {3}}}}}},
      {0, 8, 1, 1, {{2, {{0, {0, 0}}, {4, {4, -8}}}}}},
      {0, 8, 2, 2, {{4, stair}}},
      {0, 8, 0, 3, {{3, stair}}},
      {0,
       8,
       0,
       4,
       {{5, {{0, {0}}, {1, {1}, 1}, {2, {3}}}}, {6, {{0, {0}}, {1, {1}, 2}, {2, {3}}}}, {7, smoothStair}}},
      // An unknown blend mode writes nothing.
      {0, 8, 5, 1, {{1, {{0, {100}}}}}},
      // Sets the remap control to the middle of [20, 30): later clips see 25.
      {20, 10, 0, 1, {{0, {{0, {0.5f}}}}}},
      {4, 2, 0, 1, {{1, {{0, {0}}, {2, {2}}}}}},
  };
  return spec;
}

struct RunResult {
  // Stays -1 when the tool does not exit normally, for instance when a signal ends it.
  int status = -1;
  std::string out;
  std::string err;
};

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// CTest runs the cases of this file as parallel processes: keep their files apart.
std::string scratchPath(const std::string& name) {
  // The process id keeps parallel test processes from writing over each other's files.
  return testing::TempDir() + "eval_tool_" + std::to_string(getpid()) + "_" + name;
}

RunResult runTool(const std::string& arguments) {
  const std::string out = scratchPath("out.txt");
  const std::string err = scratchPath("err.txt");
  // The arguments are pasted in unquoted, so the shell splits them; EmptyBeat's '' reaches the
  // tool as one empty argument.
  const std::string command = std::string(SHOW_RECORD_TOOL) + " eval " + arguments + " >" + out + " 2>" + err;
  RunResult result;
  const int raw = std::system(command.c_str());
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  result.out = readAll(out);
  result.err = readAll(err);
  return result;
}

std::string writeRecord(const std::vector<uint8_t>& bytes, const std::string& name) {
  const std::string path = scratchPath(name);
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

TEST(EvalTool, PrintsSceneTimelineTimeAndEverySlotPerBeat) {
  const std::string path = writeRecord(encode(showLikeRecord()), "eval_tool.rec");
  // Beat, scene, timeline time, slots 0 to 8.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"-1", "-1 -1 -1 -1 10 1 2 0 5 0 0 0"},
      {"0.5", "0.5 0 0.5 -1 1 1.5 1 -0.125 -0.3125 0.375 0.5 -0.0625"},
      {"1.5", "1.5 0 1.5 -1 1 2.5 -1 0.5 2.5 2 1.875 0.5"},
      {"3", "3 0 3 -1 3 4 -4 1 5 5 3 1"},
      {"12", "12 1 12 -1 10 1 2 0 5 0 0 0"},
      {"15", "15 -1 15 -1 10 1 2 0 5 0 0 0"},
      {"22", "22 -1 25 25 1 1 2 0 5 0 0 0"},
      {"nan", "nan -1 nan -1 10 1 2 0 5 0 0 0"},
      {"-nan", "nan -1 nan -1 10 1 2 0 5 0 0 0"},
  };
  // The "--" ends the options, so -1 and -nan are read as beats, not flags.
  std::string arguments = "--record " + path + " --";
  std::string expected;
  for (const auto& [beat, line] : cases) {
    arguments += " " + beat;
    expected += line + "\n";
  }
  const RunResult result = runTool(arguments);
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, expected);
  EXPECT_EQ(result.err, "");
}

struct FailureCase {
  std::string name;
  std::string arguments;
};

std::ostream& operator<<(std::ostream& out, const FailureCase& c) { return out << c.name; }

class EvalToolFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(EvalToolFailures, ReportOneLineAndFail) {
  const std::string good = writeRecord(encode(showLikeRecord()), "eval_tool_good.rec");
  std::vector<uint8_t> truncated = encode(showLikeRecord());
  // A record cut short to its first 4100 bytes.
  truncated.resize(4100);
  const std::string cut = writeRecord(truncated, "eval_tool_cut.rec");
  RecordSpec badSpec = showLikeRecord();
  badSpec.scenes[0].factory = 7;
  const std::string unknownFactory = writeRecord(encode(badSpec), "eval_tool_factory.rec");

  std::string arguments = GetParam().arguments;
  // Every occurrence of each placeholder is replaced with its file's path; arguments without one
  // pass unchanged.
  for (const auto& [name, path] : {std::pair{"GOOD", good}, {"CUT", cut}, {"FACTORY", unknownFactory}}) {
    const std::string placeholder = name;
    for (std::size_t at = arguments.find(placeholder); at != std::string::npos;
         at = arguments.find(placeholder)) {
      arguments.replace(at, placeholder.size(), path);
    }
  }
  const RunResult result = runTool(arguments);
  EXPECT_NE(result.status, 0);
  EXPECT_EQ(result.out, "");
  ASSERT_FALSE(result.err.empty());
  // stderr must be exactly one line: its first newline is its last character.
  EXPECT_NE(result.err.find('\n'), std::string::npos);
  EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
}

INSTANTIATE_TEST_SUITE_P(EvalTool, EvalToolFailures,
                         testing::Values(FailureCase{"WordBeat", "--record GOOD 1 two"},
                                         FailureCase{"TrailingText", "--record GOOD 1x"},
                                         FailureCase{"EmptyBeat", "--record GOOD ''"},
                                         FailureCase{"HugeBeat", "--record GOOD 1e99"},
                                         FailureCase{"MissingFile", "--record /nonexistent/eval.rec 1"},
                                         FailureCase{"TruncatedRecord", "--record CUT 1"},
                                         FailureCase{"UnknownFactory", "--record FACTORY 1"}),
                         [](const testing::TestParamInfo<FailureCase>& caseInfo) {
                           // The case name becomes the test's name in gtest output.
                           return caseInfo.param.name;
                         });

TEST(EvalTool, BuiltInRecordStartsInTheMainScene) {
  // Without --record the tool evaluates its built-in record.
  const RunResult result = runTool("0");
  EXPECT_EQ(result.status, 0) << result.err;
  std::istringstream line(result.out);
  std::string beat, scene, time, remap;
  line >> beat >> scene >> time >> remap;
  EXPECT_EQ(beat + " " + scene + " " + time + " " + remap, "0 0 0 -1");
  // One beat argument gives exactly one output line.
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1);
}

TEST(EvalTool, HelpPrintsUsage) {
  const RunResult result = runTool("--help");
  EXPECT_EQ(result.status, 0);
  EXPECT_NE(result.out.find("usage: show-record eval"), std::string::npos);
}

}  // namespace
