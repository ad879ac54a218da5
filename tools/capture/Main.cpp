// show-capture: renders frames of the show offline to image files. This file
// reads the options and hands each mode its part; Modes.h has the modes.
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/DemoContext.h"
#include "app/Startup.h"
#include "gpu/ScreenSize.h"
#include "platform/Process.h"
#include "platform/Window.h"
#include "timeline/EmbeddedRecord.h"
#include "tools/capture/Modes.h"
#include "tools/capture/Options.h"
#include "tools/capture/Progress.h"
#include "tools/capture/VideoEncoder.h"

namespace {

// A --set resolved to store slots: values[i] is written to store slot base + i after each
// evaluation.
struct PinnedParameter {
  int32_t base;
  std::vector<float> values;
};

// Resolves every --set against the loaded record's parameter names and sizes.
bool resolveOverrides(const capture::Options& options, const timeline::ParameterStore& store,
                      std::vector<PinnedParameter>& pinned, std::string& error) {
  const std::span<const std::string_view> names = timeline::embeddedParameterNames();
  for (const capture::Override& override : options.overrides) {
    int32_t found = -1;
    for (size_t p = 0; p < names.size(); ++p) {
      // The loop has no break, so if two names were equal the last one would win.
      if (names[p] == override.name) found = static_cast<int32_t>(p);
    }
    // A name whose index is at or past the store's parameter count is rejected as unknown, so it
    // can never index past the loaded record.
    if (found < 0 || found >= store.parameterCount()) {
      error = "--set: no parameter named '" + override.name + "'";
      return false;
    }
    const timeline::ParameterInfo& info = store.parameterInfo(found);
    // The value count must equal the component count exactly; a three-component parameter takes
    // NAME=1,2,3 and refuses 1,2.
    if (static_cast<size_t>(info.componentCount) != override.values.size()) {
      error = "--set " + override.name + ": the parameter has " + std::to_string(info.componentCount) +
              " components, " + std::to_string(override.values.size()) + " given";
      return false;
    }
    pinned.push_back({info.base, override.values});
  }
  return true;
}

// Faults in where the output goes, found before the long start-up.
int checkOutput(const capture::Options& options) {
  // Video and sheet each write one file, so only its parent directory must exist. When both are
  // given, the video path is the one checked.
  if (!options.video.empty() || !options.sheet.empty()) {
    const std::string& target = options.video.empty() ? options.sheet : options.video;
    const std::filesystem::path directory = std::filesystem::path(target).parent_path();
    if (!directory.empty() && !std::filesystem::is_directory(directory)) {
      std::fprintf(stderr, "show-capture: cannot write %s: no directory %s\n", target.c_str(),
                   directory.string().c_str());
      return 1;
    }
    // ffmpeg is looked up now so that a missing encoder fails before the window opens and the show
    // is built.
    if (!options.video.empty() && capture::findExecutable("ffmpeg").empty()) {
      std::fprintf(stderr, "show-capture: %s\n", capture::kNoFfmpeg);
      return 1;
    }
  } else if (!options.graphs && options.beats.size() > 1) {
    // A single beat writes --out as a file, so only several beats need it as a directory. The
    // error code is ignored and the is_directory test decides, which also refuses a path that
    // exists as a file.
    std::error_code made;
    std::filesystem::create_directories(options.out, made);
    if (!std::filesystem::is_directory(options.out)) {
      return capture::badArguments("cannot make the output directory " + options.out);
    }
  }
  return 0;
}

int run(const capture::Options& options) {
  app::DemoContext& context = app::demoContext();
  // The show is loaded first because the overrides are checked against its parameter store.
  app::loadShow(context);
  std::vector<PinnedParameter> pinned;
  std::string error;
  if (!resolveOverrides(options, context.parameters, pinned, error)) return capture::badArguments(error);
  if (const int status = checkOutput(options); status != 0) return status;

  const platform::Result<void> opened =
      platform::openShowWindow(platform::WindowOptions{.hidden = true, .offscreen = true, .picture = options.size});
  // A window failure flagged as a bad argument, such as a bad --size, exits with status 2; every
  // other failure is left to orExit.
  if (!opened && opened.error().badArgument) return capture::badArguments(opened.error().what);
  platform::orExit(opened);
  gpu::setScreenSize({options.size.width, options.size.height});
  // Loading and caption pictures return before buildLoadedShow, so they never build the show's
  // full program set.
  if (options.loading) return capture::captureLoading(context, *options.loading, options.out);
  if (options.caption) return capture::captureCaption(context, *options.caption, options.out);
  capture::ProgressLines progress;
  using Programs = app::StartupOptions::Programs;
  const bool world = options.buffer == capture::Options::Buffer::World;
  app::buildLoadedShow(context, progress,
                       {.programs = options.graphs ? Programs::None : world ? Programs::MarchGraph : Programs::All});
  if (options.graphs) return capture::listGraphs(context);

  // The lambda holds a reference to run's local pinned, which lives until run returns; every mode
  // below that evaluates the timeline runs inside run.
  context.timeline.afterEvaluation = [&pinned](timeline::ParameterStore& store) {
    for (const PinnedParameter& pin : pinned) {
      for (size_t i = 0; i < pin.values.size(); ++i) store.valueAt(pin.base + static_cast<int32_t>(i)) = pin.values[i];
    }
  };
  if (!options.video.empty()) return capture::recordVideo(context, options);
  if (!options.sheet.empty()) return capture::makeSheet(context, options);
  return capture::captureBeats(context, options);
}

}  // namespace

int main(int argc, char** argv) {
  // argv[0] is skipped, so parseOptions sees only the arguments.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  std::string error;
  const std::optional<capture::Options> options = capture::parseOptions(args, error);
  if (!options) return capture::badArguments(error);
  if (options->help) {
    std::fputs(capture::kUsage, stdout);
    return 0;
  }
  return run(*options);
}
