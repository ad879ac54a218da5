/*
 * Implements the show-capture modes on one loaded show. The beat, sheet and video modes draw
 * frames through renderFrame, which steps the show's frame loop and blacks out frames after the
 * show has ended. Beat mode then reads back the screen or the world target into files named by
 * outputPath. The loading and caption modes draw a single start-up picture instead, and listGraphs
 * prints both graphs. Each function reports on stderr and returns the exit status, 2 for bad
 * arguments through badArguments.
 */
#include "tools/capture/Modes.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/Loading.h"
#include "app/Startup.h"
#include "platform/GlEntryPoints.h"
#include "platform/Process.h"
#include "platform/Window.h"
#include "text/CaptionTextures.h"
#include "tools/capture/GraphListing.h"
#include "tools/capture/Images.h"
#include "tools/capture/Profiler.h"
#include "tools/capture/Readback.h"
#include "tools/capture/Sheet.h"

namespace capture {

namespace {

std::string outputPath(const Options& options, float beat, const char* extension) {
  // A single beat writes straight to --out; several beats go into --out as a directory, one
  // beat-<B> file each.
  if (options.beats.size() == 1) {
    // "--out w" names the pair w.pfm and w-alpha.pfm.
    const bool pfm = std::string_view(extension) == ".pfm";
    // Only .pfm gets its extension added; a PNG path is used as given, so a one-beat --out a
    // writes a file named a.
    return pfm && std::filesystem::path(options.out).extension() != ".pfm" ? options.out + ".pfm" : options.out;
  }
  return (std::filesystem::path(options.out) / beatFileName(beat, extension)).string();
}

// Clears the post graph's entry target and the screen to black.
void drawEndedShow(app::DemoContext& context, float beat) {
  // The post graph's entry target is cleared as well as the screen, so that world mode, which
  // reads the post graph, also gets black.
  gpu::RenderTarget* entry = context.scene.postGraph->node(0).target();
  entry->beginTarget();
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  entry->endTarget();
  gl::BindFramebuffer(GL_FRAMEBUFFER, platform::screenFramebuffer());
  glClear(GL_COLOR_BUFFER_BIT);
  std::fprintf(stderr, "show-capture: the show has ended before beat %g; its picture is black\n",
               static_cast<double>(beat));
}

}  // namespace

int badArguments(const std::string& message) {
  std::fprintf(stderr, "show-capture: %s\n", message.c_str());
  return kBadArgumentsStatus;
}

void renderFrame(app::DemoContext& context, float beat, bool worldOnly) {
  const app::FrameDraw draw = worldOnly ? app::FrameDraw::WorldOnly : app::FrameDraw::Whole;
  // Only a ShowEnded step is overdrawn in black; every other step keeps what stepFrame drew.
  if (app::stepFrame(context, beat, draw) == app::FrameStep::ShowEnded) drawEndedShow(context, beat);
}

int captureBeats(app::DemoContext& context, const Options& options) {
  const bool world = options.buffer == Options::Buffer::World;
  std::optional<FrameProfile> profile;
  // The profiler exists only with --profile, and its frame brackets just the render, not the
  // readback or the file write.
  if (options.profile) profile.emplace(context.scene);
  for (float beat : options.beats) {
    if (profile) profile->startFrame();
    renderFrame(context, beat, world);
    if (profile) profile->endFrame();
    const std::string path = outputPath(options, beat, world ? ".pfm" : ".png");
    // The first failed write stops the run with status 1; files written for earlier beats stay.
    const bool written = world ? writeWorld(*context.scene.postGraph, path) : writeScreen(path);
    if (!written) {
      std::fprintf(stderr, "show-capture: cannot write %s\n", path.c_str());
      return 1;
    }
    std::fprintf(stderr, "show-capture: beat %g -> %s\n", static_cast<double>(beat), path.c_str());
  }
  return 0;
}

int makeSheet(app::DemoContext& context, const Options& options) {
  constexpr int kColumns = 6;
  constexpr int kThumbWidth = 320;
  constexpr int kThumbHeight = 180;
  // Slot i of a grid six thumbnails wide, each 320 x 180, whatever size the frames are rendered
  // at.
  ContactSheet sheet(static_cast<int>(options.beats.size()), kColumns, kThumbWidth, kThumbHeight);
  for (size_t i = 0; i < options.beats.size(); ++i) {
    const float beat = options.beats[i];
    renderFrame(context, beat, false);
    char label[32];
    std::snprintf(label, sizeof label, "beat %g", static_cast<double>(beat));
    sheet.place(static_cast<int>(i), readScreen(), platform::pictureSize().width, platform::pictureSize().height,
                label);
    std::fprintf(stderr, "show-capture: beat %g\n", static_cast<double>(beat));
  }
  if (!sheet.write(options.sheet)) {
    std::fprintf(stderr, "show-capture: cannot write %s\n", options.sheet.c_str());
    return 1;
  }
  return 0;
}

// The title appears once the scenes are initialised, when the fonts exist.
int captureLoading(app::DemoContext& context, int k, const std::string& path) {
  // k must be below the start-up step count; with the 44 steps the usage text gives, picture 43 is
  // the last one.
  const uint32_t total = app::showStartupSteps(context);
  if (static_cast<uint32_t>(k) >= total) {
    return badArguments("--loading: the show has pictures 0 to " + std::to_string(total - 1));
  }
  const text::CaptionFonts fonts;
  app::TitleFonts title;
  // Steps at or past the scene count come after every scene is initialised, so only those pictures
  // carry the title.
  if (static_cast<size_t>(k) >= context.timeline.scenes.size()) title = {&fonts.arialFilled, &fonts.arialLines};
  // Progress is k/(total-1), so picture 0 is empty and the last picture is full; with 44 steps,
  // picture 11 draws at 11/43, about 0.256.
  app::drawLoadingScreen(static_cast<float>(k) / static_cast<float>(total - 1), title);
  if (!writeScreen(path)) {
    std::fprintf(stderr, "show-capture: cannot write %s\n", path.c_str());
    return 1;
  }
  std::fprintf(stderr, "show-capture: loading picture %d -> %s\n", k, path.c_str());
  return 0;
}

int captureCaption(app::DemoContext& context, int k, const std::string& path) {
  const std::span<const text::CaptionRecord> captions = text::showCaptionRecords();
  if (static_cast<size_t>(k) >= captions.size()) {
    return badArguments("--caption: the show has captions 0 to " + std::to_string(captions.size() - 1));
  }
  // Both caption programs are built here because this mode returns before buildLoadedShow.
  platform::orExit(context.programs.buildProgram(text::kCaptionCopyProgram));
  platform::orExit(context.programs.buildProgram(text::kCaptionResampleProgram));
  const text::CaptionFonts fonts;
  const auto start = std::chrono::steady_clock::now();
  const GLuint array = platform::orExit(text::buildCaptionTextures(context.programs, fonts.corbelFilled, captions));
  // glFinish waits for the GPU, so the reported time includes the build work and not just its
  // submission.
  glFinish();
  std::fprintf(stderr, "show-capture: %zu caption layers built in %.2f s\n", captions.size(),
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  const int size = text::CaptionSizes{}.layer;
  const size_t layerFloats = static_cast<size_t>(size) * static_cast<size_t>(size) * 4;
  std::vector<float> layers(layerFloats * captions.size());
  glBindTexture(GL_TEXTURE_2D_ARRAY, array);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  // glGetTexImage returns every layer of the array at once; layer k is then copied out of the
  // whole read-back.
  glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, GL_FLOAT, layers.data());
  glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
  const auto first = layers.begin() + static_cast<std::ptrdiff_t>(layerFloats * static_cast<size_t>(k));
  const std::vector<float> layer(first, first + static_cast<std::ptrdiff_t>(layerFloats));
  if (!writePfmPair(path, alphaPath(path), size, size, layer)) {
    std::fprintf(stderr, "show-capture: cannot write %s\n", path.c_str());
    return 1;
  }
  std::fprintf(stderr, "show-capture: caption %d -> %s\n", k, path.c_str());
  return 0;
}

int listGraphs(app::DemoContext& context) {
  std::fputs(listGraph("post", *context.scene.postGraph).c_str(), stdout);
  std::fputs(listGraph("march", *context.scene.marchGraph).c_str(), stdout);
  return 0;
}

}  // namespace capture
