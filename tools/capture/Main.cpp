// show-capture: renders frames of the show offline to image files.
#include <signal.h>

#include <chrono>
#include <ctime>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/DemoContext.h"
#include "app/Loading.h"
#include "app/Startup.h"
#include "gpu/ScreenSize.h"
#include "platform/GlEntryPoints.h"
#include "platform/Window.h"
#include "scenes/MainScene.h"
#include "text/CaptionTextures.h"
#include "timeline/EmbeddedRecord.h"
#include "timeline/Evaluation.h"
#include "tools/capture/FrameTimes.h"
#include "tools/capture/GraphListing.h"
#include "tools/capture/Images.h"
#include "tools/capture/Options.h"
#include "tools/capture/Sheet.h"
#include "tools/capture/VideoEncoder.h"

namespace {

constexpr int kBadArguments = 2;

int badArguments(const std::string& message) {
  std::fprintf(stderr, "show-capture: %s\n", message.c_str());
  return kBadArguments;
}

// Start-up steps as lines on stderr.
// Start-up steps as lines on stderr, and the time each part took.
class ProgressLines : public app::StartupProgress {
 public:
  void begin(uint32_t totalSteps) override { total_ = totalSteps; }
  void step() override { std::fprintf(stderr, "show-capture: start-up step %u of %u\n", ++done_, total_); }
  void phase(std::string_view name) override {
    if (!current_.empty()) glFinish();
    const auto now = std::chrono::steady_clock::now();
    if (!current_.empty()) {
      std::fprintf(stderr, "show-capture: start-up %s took %.2f s\n", current_.c_str(),
                   std::chrono::duration<double>(now - started_).count());
    }
    current_ = name == "done" ? std::string() : std::string(name);
    started_ = now;
  }

 private:
  uint32_t total_ = 0;
  uint32_t done_ = 0;
  std::string current_;
  std::chrono::steady_clock::time_point started_;
};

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
      if (names[p] == override.name) found = static_cast<int32_t>(p);
    }
    if (found < 0 || found >= store.parameterCount()) {
      error = "--set: no parameter named '" + override.name + "'";
      return false;
    }
    const timeline::ParameterInfo& info = store.parameterInfo(found);
    if (static_cast<size_t>(info.componentCount) != override.values.size()) {
      error = "--set " + override.name + ": the parameter has " + std::to_string(info.componentCount) +
              " components, " + std::to_string(override.values.size()) + " given";
      return false;
    }
    pinned.push_back({info.base, override.values});
  }
  return true;
}

// GPU timestamps around every node of both graphs, and around the frame.
class FrameProfile {
 public:
  explicit FrameProfile(scenes::SceneResources& scene) {
    watch(*scene.postGraph, "post");
    watch(*scene.marchGraph, "march");
  }

  void startFrame() {
    marks_.clear();
    cpuStart_ = std::chrono::steady_clock::now();
    profilerTime_ = 0.0;
    stamp("frame", -1, true);
  }

  void endFrame() {
    stamp("frame", -1, false);
    glFinish();
    // The frame's own time on the main thread, without the marks' finishes.
    const double cpu =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - cpuStart_).count() - profilerTime_;
    std::vector<GLuint64> times(marks_.size());
    for (size_t i = 0; i < marks_.size(); ++i) gl::GetQueryObjectui64v(marks_[i].query, GL_QUERY_RESULT, &times[i]);
    for (size_t i = 0; i + 1 < marks_.size(); ++i) {
      if (!marks_[i].starting || marks_[i].node < 0) continue;
      for (size_t j = i + 1; j < marks_.size(); ++j) {
        if (marks_[j].graph == marks_[i].graph && marks_[j].node == marks_[i].node && !marks_[j].starting) {
          std::printf("profile %s %d gpu=%.3f ms work=%.3f ms\n", marks_[i].graph, marks_[i].node,
                      static_cast<double>(times[j] - times[i]) / 1e6, marks_[j].work - marks_[i].work);
          break;
        }
      }
    }
    std::printf("profile frame gpu=%.3f ms cpu=%.3f ms work=%.3f ms\n",
                static_cast<double>(times.back() - times.front()) / 1e6, cpu, marks_.back().work - marks_.front().work);
    std::fflush(stdout);
    for (const Mark& mark : marks_) gl::DeleteQueries(1, &mark.query);
    marks_.clear();
  }

 private:
  struct Mark {
    const char* graph;
    int node;
    bool starting;
    GLuint query;
    double work;  // process CPU time, ms
  };

  void watch(gpu::RenderGraph& graph, const char* name) {
    graph.nodeObserver = [this, name](int node, bool starting) { stamp(name, node, starting); };
  }

  void stamp(const char* graph, int node, bool starting) {
    const auto entered = std::chrono::steady_clock::now();
    GLuint query = 0;
    gl::GenQueries(1, &query);
    gl::QueryCounter(query, GL_TIMESTAMP);
    // A software renderer's GPU time is the process's CPU time, which other
    // load on the machine does not inflate: finish the work so far and read
    // it at every mark.
    glFinish();
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    const double work = static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    marks_.push_back({graph, node, starting, query, work});
    profilerTime_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - entered).count();
  }

  std::vector<Mark> marks_;
  std::chrono::steady_clock::time_point cpuStart_;
  double profilerTime_ = 0.0;  // ms spent in stamp() this frame
};

std::string outputPath(const capture::Options& options, float beat, const char* extension) {
  if (options.beats.size() == 1) {
    // "--out w" names the pair w.pfm and w-alpha.pfm.
    const bool pfm = std::string_view(extension) == ".pfm";
    return pfm && std::filesystem::path(options.out).extension() != ".pfm" ? options.out + ".pfm" : options.out;
  }
  return (std::filesystem::path(options.out) / capture::beatFileName(beat, extension)).string();
}

// "NAME.pfm" gives "NAME-alpha.pfm" beside it.
std::string alphaPath(const std::string& path) {
  const std::filesystem::path p(path);
  return (p.parent_path() / (p.stem().string() + "-alpha" + p.extension().string())).string();
}

// The presented picture as RGBA bytes, rows bottom to top.
std::vector<uint8_t> readScreen() {
  const platform::PictureSize picture = platform::pictureSize();
  std::vector<uint8_t> rgba(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height) * 4);
  gl::BindFramebuffer(GL_READ_FRAMEBUFFER, platform::screenFramebuffer());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, picture.width, picture.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return rgba;
}

bool writeScreen(const std::string& path) {
  const platform::PictureSize picture = platform::pictureSize();
  return capture::writePng(path, picture.width, picture.height, readScreen());
}

// RGBA rows bottom to top into RGB rows top to bottom, as video frames run.
void toVideoFrame(const std::vector<uint8_t>& rgba, std::vector<uint8_t>& rgb) {
  const size_t width = static_cast<size_t>(platform::pictureSize().width);
  const size_t height = static_cast<size_t>(platform::pictureSize().height);
  rgb.resize(width * height * 3);
  for (size_t y = 0; y < height; ++y) {
    const uint8_t* from = rgba.data() + (height - 1 - y) * width * 4;
    uint8_t* to = rgb.data() + y * width * 3;
    for (size_t x = 0; x < width; ++x) {
      to[3 * x] = from[4 * x];
      to[3 * x + 1] = from[4 * x + 1];
      to[3 * x + 2] = from[4 * x + 2];
    }
  }
}

volatile sig_atomic_t interrupted = 0;

void onInterrupt(int) { interrupted = 1; }

std::string minutesAndSeconds(double seconds) {
  const long whole = std::lround(seconds);
  char text[32];
  std::snprintf(text, sizeof text, "%ldm%02lds", whole / 60, whole % 60);
  return text;
}

// "[#######.............]  35%  frame 378 of 1078  left 2m10s" on one line.
void showProgress(int64_t done, int64_t total, double elapsedSeconds) {
  constexpr int kBarWidth = 30;
  const double fraction = total == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
  const int filled = static_cast<int>(fraction * kBarWidth);
  const std::string bar = std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(kBarWidth - filled), '.');
  const std::string left = done == 0 ? "?" : minutesAndSeconds(elapsedSeconds / static_cast<double>(done) *
                                                               static_cast<double>(total - done));
  std::fprintf(stderr, "\r[%s] %3d%%  frame %lld of %lld  left %s  ", bar.c_str(), static_cast<int>(fraction * 100),
               static_cast<long long>(done), static_cast<long long>(total), left.c_str());
  std::fflush(stderr);
}

bool writeWorld(gpu::RenderGraph& post, const std::string& path) {
  const GLuint texture = post.node(0).output(0);
  GLint width = 0, height = 0;
  glBindTexture(GL_TEXTURE_2D, texture);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  std::vector<float> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, rgba.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  return capture::writePfmPair(path, alphaPath(path), width, height, rgba);
}

// One frame as the show's frame loop draws it; in world mode only the world
// image into the post graph's entry target.
// Where the show has ended (its end marker is the active scene, which would
// end this process too) the picture is black, as the screen is once the
// show's window has gone.
bool showHasEnded(app::DemoContext& context, float beat) {
  if (!timeline::pastEndMarker(context.timeline, beat)) return false;
  gpu::RenderTarget* entry = context.scene.postGraph->node(0).target();
  entry->beginTarget();
  glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  entry->endTarget();
  gl::BindFramebuffer(GL_FRAMEBUFFER, platform::screenFramebuffer());
  glClear(GL_COLOR_BUFFER_BIT);
  std::fprintf(stderr, "show-capture: the show has ended before beat %g; its picture is black\n",
               static_cast<double>(beat));
  return true;
}

void renderFrame(app::DemoContext& context, float beat, bool worldOnly) {
  timeline::Timeline& show = context.timeline;
  show.showTime = beat;
  show.timelineTime = beat;
  if (!showHasEnded(context, beat)) {
    if (!worldOnly) {
      timeline::runFrame(show, context.parameters);
    } else if (timeline::Scene* scene = timeline::prepareFrame(show, context.parameters)) {
      if (auto* main = dynamic_cast<scenes::MainScene*>(scene)) {
        main->renderWorld(timeline::sceneLocalTime(*scene, beat), beat);
        context.scene.postGraph->node(0).endNode();
      }
    }
  }
  ++show.frameCounter;
  context.parameters.storePrevious();
}

int recordVideo(app::DemoContext& context, const capture::Options& options) {
  const capture::FrameSpan frames = capture::videoFrames(options.from, options.to, options.fps);
  capture::VideoSettings settings;
  settings.path = options.video;
  settings.width = platform::pictureSize().width;
  settings.height = platform::pictureSize().height;
  settings.fps = options.fps;
  settings.musicOffset = static_cast<double>(frames.first) / options.fps;
  settings.duration = static_cast<double>(frames.count) / options.fps;
  if (std::filesystem::is_regular_file("music.ogg")) {
    settings.music = "music.ogg";
  } else {
    std::fprintf(stderr, "show-capture: no music.ogg in the working directory; the video is silent\n");
  }
  capture::VideoEncoder encoder;
  std::string error;
  if (!encoder.start(settings, error)) {
    std::fprintf(stderr, "show-capture: %s\n", error.c_str());
    return 1;
  }
  signal(SIGINT, onInterrupt);
  signal(SIGTERM, onInterrupt);
  const auto started = std::chrono::steady_clock::now();
  std::vector<uint8_t> rgb;
  for (int64_t i = 0; i < frames.count; ++i) {
    showProgress(i, frames.count, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    renderFrame(context, capture::videoFrameBeat(frames.first + i, options.fps), false);
    toVideoFrame(readScreen(), rgb);
    if (interrupted) {
      encoder.abort();
      std::fprintf(stderr, "\nshow-capture: interrupted; no video written\n");
      return 130;
    }
    if (!encoder.write(rgb, error)) {
      encoder.abort();
      std::fprintf(stderr, "\nshow-capture: %s\n", error.c_str());
      return 1;
    }
  }
  showProgress(frames.count, frames.count,
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  std::fputc('\n', stderr);
  if (!encoder.finish(error)) {
    std::fprintf(stderr, "show-capture: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr, "show-capture: %lld frames -> %s\n", static_cast<long long>(frames.count),
               options.video.c_str());
  return 0;
}

int makeSheet(app::DemoContext& context, const capture::Options& options) {
  constexpr int kColumns = 6;
  constexpr int kThumbWidth = 320;
  constexpr int kThumbHeight = 180;
  capture::ContactSheet sheet(static_cast<int>(options.beats.size()), kColumns, kThumbWidth, kThumbHeight);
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

// Loading picture K as the show's K-th progress step draws it: the title
// appears once the scenes are initialised, when the fonts exist.
int captureLoading(app::DemoContext& context, int k, const std::string& path) {
  const uint32_t total = app::showStartupSteps(context);
  if (static_cast<uint32_t>(k) >= total) {
    return badArguments("--loading: the show has pictures 0 to " + std::to_string(total - 1));
  }
  const text::CaptionFonts fonts;
  app::TitleFonts title;
  if (static_cast<size_t>(k) >= context.timeline.scenes.size()) title = {&fonts.arialFilled, &fonts.arialLines};
  app::drawLoadingScreen(static_cast<float>(k) / static_cast<float>(total - 1), title);
  if (!writeScreen(path)) {
    std::fprintf(stderr, "show-capture: cannot write %s\n", path.c_str());
    return 1;
  }
  std::fprintf(stderr, "show-capture: loading picture %d -> %s\n", k, path.c_str());
  return 0;
}

// Caption layer K as the show's start-up builds it.
int captureCaption(app::DemoContext& context, int k, const std::string& path) {
  const std::span<const text::CaptionRecord> captions = text::showCaptionRecords();
  if (static_cast<size_t>(k) >= captions.size()) {
    return badArguments("--caption: the show has captions 0 to " + std::to_string(captions.size() - 1));
  }
  context.programs.buildProgram(text::kCaptionCopyProgram);
  context.programs.buildProgram(text::kCaptionResampleProgram);
  const text::CaptionFonts fonts;
  const auto start = std::chrono::steady_clock::now();
  const GLuint array = text::buildCaptionTextures(context.programs, fonts.corbelFilled, captions);
  glFinish();
  std::fprintf(stderr, "show-capture: %zu caption layers built in %.2f s\n", captions.size(),
               std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  const int size = text::CaptionSizes{}.layer;
  const size_t layerFloats = static_cast<size_t>(size) * static_cast<size_t>(size) * 4;
  std::vector<float> layers(layerFloats * captions.size());
  glBindTexture(GL_TEXTURE_2D_ARRAY, array);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glGetTexImage(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA, GL_FLOAT, layers.data());
  glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
  const auto first = layers.begin() + static_cast<std::ptrdiff_t>(layerFloats * static_cast<size_t>(k));
  const std::vector<float> layer(first, first + static_cast<std::ptrdiff_t>(layerFloats));
  if (!capture::writePfmPair(path, alphaPath(path), size, size, layer)) {
    std::fprintf(stderr, "show-capture: cannot write %s\n", path.c_str());
    return 1;
  }
  std::fprintf(stderr, "show-capture: caption %d -> %s\n", k, path.c_str());
  return 0;
}

int run(const capture::Options& options) {
  app::DemoContext& context = app::demoContext();
  app::loadShow(context);
  std::vector<PinnedParameter> pinned;
  std::string error;
  if (!resolveOverrides(options, context.parameters, pinned, error)) return badArguments(error);

  const bool world = options.buffer == capture::Options::Buffer::World;
  if (!options.video.empty() || !options.sheet.empty()) {
    const std::string& target = options.video.empty() ? options.sheet : options.video;
    const std::filesystem::path directory = std::filesystem::path(target).parent_path();
    if (!directory.empty() && !std::filesystem::is_directory(directory)) {
      std::fprintf(stderr, "show-capture: cannot write %s: no directory %s\n", target.c_str(),
                   directory.string().c_str());
      return 1;
    }
    // Known before the long start-up, not after it.
    if (!options.video.empty() && capture::findExecutable("ffmpeg").empty()) {
      std::fprintf(stderr, "show-capture: %s\n", capture::kNoFfmpeg);
      return 1;
    }
  } else if (!options.graphs && options.beats.size() > 1) {
    std::error_code made;
    std::filesystem::create_directories(options.out, made);
    if (!std::filesystem::is_directory(options.out)) {
      return badArguments("cannot make the output directory " + options.out);
    }
  }

  const std::string unusable =
      platform::openShowWindow(platform::WindowOptions{.hidden = true, .offscreen = true, .picture = options.size});
  if (!unusable.empty()) return badArguments(unusable);
  gpu::setScreenSize({options.size.width, options.size.height});
  if (options.loading) return captureLoading(context, *options.loading, options.out);
  if (options.caption) return captureCaption(context, *options.caption, options.out);
  ProgressLines progress;
  using Programs = app::StartupOptions::Programs;
  app::buildLoadedShow(context, progress,
                       {.programs = options.graphs ? Programs::None : world ? Programs::MarchGraph : Programs::All});
  if (options.graphs) {
    std::fputs(capture::listGraph("post", *context.scene.postGraph).c_str(), stdout);
    std::fputs(capture::listGraph("march", *context.scene.marchGraph).c_str(), stdout);
    return 0;
  }

  context.timeline.afterEvaluation = [&pinned](timeline::ParameterStore& store) {
    for (const PinnedParameter& pin : pinned) {
      for (size_t i = 0; i < pin.values.size(); ++i) store.valueAt(pin.base + static_cast<int32_t>(i)) = pin.values[i];
    }
  };
  if (!options.video.empty()) return recordVideo(context, options);
  if (!options.sheet.empty()) return makeSheet(context, options);

  std::optional<FrameProfile> profile;
  if (options.profile) profile.emplace(context.scene);
  for (float beat : options.beats) {
    if (profile) profile->startFrame();
    renderFrame(context, beat, world);
    if (profile) profile->endFrame();
    const std::string path = outputPath(options, beat, world ? ".pfm" : ".png");
    const bool written = world ? writeWorld(*context.scene.postGraph, path) : writeScreen(path);
    if (!written) {
      std::fprintf(stderr, "show-capture: cannot write %s\n", path.c_str());
      return 1;
    }
    std::fprintf(stderr, "show-capture: beat %g -> %s\n", static_cast<double>(beat), path.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  std::string error;
  const std::optional<capture::Options> options = capture::parseOptions(args, error);
  if (!options) return badArguments(error);
  if (options->help) {
    std::fputs(capture::kUsage, stdout);
    return 0;
  }
  return run(*options);
}
