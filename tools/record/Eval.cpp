// show-record eval: the parameter values a record gives at chosen beats, one
// line per beat, as the show's timeline evaluation computes them.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "timeline/EmbeddedRecord.h"
#include "timeline/Evaluation.h"
#include "timeline/ParameterStore.h"
#include "timeline/Record.h"
#include "timeline/Timeline.h"
#include "tools/record/Commands.h"
#include "tools/record/Files.h"

namespace record {

namespace {

constexpr const char* kEvalUsage =
    "usage: show-record eval [--record FILE] BEAT...\n"
    "\n"
    "Evaluates the timeline at each BEAT (a show time in beats) and prints one line\n"
    "per beat: the beat, the index of the active scene (-1 for none), the timeline\n"
    "time, then every value slot in order, separated by spaces (%.9g; nan for NaN).\n"
    "\n"
    "Options:\n"
    "  --record FILE  evaluate this binary record instead of the built-in one\n"
    "  --help         show this text\n";

// Parses a whole argument as a float; "nan" and "inf" count as numbers. Null
// when it is one, else why not.
const char* parseBeat(const char* text, float& beat) {
  char* end = nullptr;
  errno = 0;
  const float value = std::strtof(text, &end);
  // The whole argument must be consumed. An empty argument needs its own check because strtof then
  // leaves end at text, where *end is already the terminator.
  if (*text == '\0' || *end != '\0') return "is not a number";
  // ERANGE with an infinite result means overflow, e.g. 1e39. On underflow strtof gives a tiny or
  // zero value, which is accepted, and a literal "inf" sets no ERANGE.
  if (errno == ERANGE && std::isinf(value)) return "is too large for a float";
  beat = value;
  return nullptr;
}

void printValue(std::string& line, float value) {
  char buffer[32];
  // printf may write a sign before nan, so NaN is always written as plain nan to match the usage
  // text.
  if (std::isnan(value)) {
    std::snprintf(buffer, sizeof buffer, "nan");
  } else {
    // Nine significant digits round-trip any float, e.g. 0.1f prints as 0.100000001.
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(value));
  }
  // A space is added before each value except the first on the line.
  if (!line.empty()) line += ' ';
  line += buffer;
}

}  // namespace

int runEval(int argc, char** argv) {
  const char* recordPath = nullptr;
  std::vector<const char*> beatArgs;
  bool optionsDone = false;
  // Until a "--" argument, --help, -h, --record FILE, --record=FILE and other words starting with
  // "--" are options. A single-dash argument such as -2.5 is taken as a beat, except -h. A later
  // --record replaces an earlier one.
  for (int i = 0; i < argc; ++i) {
    const char* arg = argv[i];
    if (!optionsDone && (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0)) {
      std::fputs(kEvalUsage, stdout);
      return 0;
    }
    if (!optionsDone && std::strcmp(arg, "--record") == 0) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "show-record eval: --record needs a FILE\n");
        return 2;
      }
      // The pre-increment consumes the path so the loop does not read it as a beat.
      recordPath = argv[++i];
    } else if (!optionsDone && std::strncmp(arg, "--record=", 9) == 0) {
      recordPath = arg + 9;
    } else if (!optionsDone && std::strcmp(arg, "--") == 0) {
      optionsDone = true;
    } else if (!optionsDone && std::strncmp(arg, "--", 2) == 0) {
      std::fprintf(stderr, "show-record eval: unknown option '%s'\n%s", arg, kEvalUsage);
      return 2;
    } else {
      beatArgs.push_back(arg);
    }
  }
  if (beatArgs.empty()) {
    std::fprintf(stderr, "show-record eval: no BEAT given\n%s", kEvalUsage);
    return 2;
  }

  std::vector<float> beats;
  // All beats are parsed before any record is read, so a bad BEAT fails with status 2 without
  // touching files.
  for (const char* arg : beatArgs) {
    float beat = 0.0f;
    if (const char* problem = parseBeat(arg, beat)) {
      std::fprintf(stderr, "show-record eval: BEAT '%s' %s\n", arg, problem);
      return 2;
    }
    beats.push_back(beat);
  }

  std::vector<std::uint8_t> fileBytes;
  std::span<const std::uint8_t> bytes = timeline::embeddedRecord();
  const char* recordName = "built-in record";
  if (recordPath != nullptr) {
    if (!readBinaryFile(recordPath, fileBytes)) return 1;
    bytes = fileBytes;
    recordName = recordPath;
  }

  // Plain scenes for both factories: evaluation never draws, and the end
  // marker would end the process.
  timeline::Timeline show;
  for (std::size_t i = 0; i < timeline::kShowFactoryCount; ++i) {
    timeline::registerSceneFactory(show, [] { return std::make_unique<timeline::Scene>(); });
  }
  timeline::ParameterStore store;
  try {
    timeline::loadTimeline(bytes, show, store);
  } catch (const timeline::RecordError& error) {
    std::fprintf(stderr, "show-record eval: %s: %s\n", recordName, error.what());
    return 1;
  }

  std::string line;
  for (const float beat : beats) {
    const timeline::Scene* scene = timeline::findActiveScene(show, beat);
    timeline::evaluateTimeline(show, store, beat);
    int sceneIndex = -1;
    // The index is found by pointer identity in show.scenes; a null or unmatched scene leaves -1.
    for (std::size_t s = 0; s < show.scenes.size(); ++s) {
      if (show.scenes[s] == scene) sceneIndex = static_cast<int>(s);
    }
    line.clear();
    printValue(line, beat);
    line += ' ';
    line += std::to_string(sceneIndex);
    printValue(line, show.timelineTime);
    // Every slot in the store is printed, so the number of columns after the first three follows
    // the record's slot count.
    for (int32_t slot = 0; slot < store.slotCount(); ++slot) printValue(line, store.valueAt(slot));
    line += '\n';
    std::fputs(line.c_str(), stdout);
  }
  // A failed flush of standard output, such as a closed pipe, turns into status 1.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace record
