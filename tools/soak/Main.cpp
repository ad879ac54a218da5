// show-soak: runs the show's frame loop over the whole show again and again
// (beat 0 to the end marker, then from the start) for a given time, in a
// hidden window, and samples at the end of every pass the resident memory,
// the C++ heap, the live GL objects and the main thread's CPU time per frame.
// Exits 1 when the run did not hold steady (tools/soak/SoakGoal.h), 2 on bad
// arguments. Under GALLIUM_NOOP=1 every GL call runs and nothing is drawn, so
// thousands of frames go through every pass in minutes.
#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits>
#include <string>
#include <string_view>
#include <thread>

#include "app/DemoContext.h"
#include "app/Startup.h"
#include "audio/MusicPlayer.h"
#include "platform/Process.h"
#include "platform/Window.h"
#include "timeline/Evaluation.h"
#include "tools/soak/GlObjects.h"
#include "tools/soak/HeapCount.h"
#include "tools/soak/SoakGoal.h"

namespace {

// The show's frames come at the display's rate; 60 per second of music.
constexpr double kFramesPerSecond = 60.0;
// Frames are paced at four times the show's rate: some thousands of frames a
// minute, and a bounded growth of the no-op driver's own leak (some kilobytes
// a frame; tools/soak/HeapCount.h), which unpaced (about 8000 frames a second)
// would take more than 20 GB in ten minutes.
constexpr double kPacedFramesPerSecond = 4.0 * kFramesPerSecond;
constexpr double kMostMinutes = 24.0 * 60.0;

void printUsage(FILE* to) {
  std::fprintf(to,
               "usage: show-soak --minutes M\n"
               "Runs the show's frame loop over the whole show repeatedly for at least M minutes\n"
               "(and at least %d passes), printing one line per pass; exits 1 when memory grew,\n"
               "GL objects changed or the CPU time per frame rose after the first pass.\n",
               soak::kMinimumPasses);
}

class QuietStartup : public app::StartupProgress {
 public:
  void begin(uint32_t) override {}
  void step() override {}
};

double threadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

int64_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  int64_t size = 0;
  int64_t resident = 0;
  statm >> size >> resident;
  return resident * static_cast<int64_t>(sysconf(_SC_PAGESIZE));
}

float frameBeat(int64_t frame) {
  const double musicFrames = static_cast<double>(frame) / kFramesPerSecond * audio::kPlaybackRate;
  return static_cast<float>(musicFrames / audio::kFramesPerBeat);
}

// Takes every waiting window event; false once SDL has turned SIGINT or
// SIGTERM into a quit request (the tools keep SDL's signal handling).
bool drainEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    if (event.type == SDL_QUIT) return false;
  }
  return true;
}

enum class PassEnd { Done, Interrupted };

// One pass as the show's frame loop draws it: every frame from beat 0 up to
// the end marker.
PassEnd runPass(app::DemoContext& context, soak::PassSample& sample) {
  timeline::Timeline& show = context.timeline;
  using Clock = std::chrono::steady_clock;
  const Clock::time_point began = Clock::now();
  double cpu = 0.0;
  int64_t frame = 0;
  for (;; ++frame) {
    const float beat = frameBeat(frame);
    if (timeline::pastEndMarker(show, beat)) break;
    std::this_thread::sleep_until(began + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(
                                              static_cast<double>(frame) / kPacedFramesPerSecond)));
    if (!drainEvents()) return PassEnd::Interrupted;
    const double started = threadCpuMs();
    app::stepFrame(context, beat);
    platform::presentFrame();
    cpu += threadCpuMs() - started;
  }
  sample.frames = frame;
  sample.cpuMsPerFrame = frame == 0 ? 0.0 : cpu / static_cast<double>(frame);
  sample.residentBytes = residentBytes();
  sample.heapBytes = soak::liveHeapBytes();
  sample.objects = soak::countGlObjects();
  return PassEnd::Done;
}

// Mesa's reading of GALLIUM_NOOP: set and not one of its words for false.
bool noopDriver() {
  const char* value = std::getenv("GALLIUM_NOOP");
  if (value == nullptr) return false;
  for (const char* no : {"", "0", "n", "no", "f", "false", "N", "NO", "F", "FALSE"}) {
    if (std::string_view(value) == no) return false;
  }
  return true;
}

int usageError(const std::string& message) {
  std::fprintf(stderr, "show-soak: %s\n", message.c_str());
  printUsage(stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  double minutes = -1.0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      printUsage(stdout);
      return 0;
    }
    if (arg == "--minutes" && i + 1 < argc) {
      char* end = nullptr;
      minutes = std::strtod(argv[++i], &end);
      if (end == argv[i] || *end != '\0' || !(minutes >= 0.0 && minutes <= kMostMinutes)) {
        return usageError("--minutes: not a number of minutes from 0 to a day");
      }
      continue;
    }
    return usageError("unknown argument " + std::string(arg));
  }
  if (minutes < 0.0) return usageError("--minutes is required");

  app::DemoContext& context = app::demoContext();
  app::loadShow(context);
  if (!timeline::pastEndMarker(context.timeline, std::numeric_limits<float>::max())) {
    std::fprintf(stderr, "show-soak: the timeline has no end marker\n");
    return 1;
  }
  platform::orExit(platform::openShowWindow(platform::WindowOptions{.hidden = true, .offscreen = true}));
  const auto startupBegan = std::chrono::steady_clock::now();
  QuietStartup progress;
  app::buildLoadedShow(context, progress);
  std::printf("show-soak: start-up took %.1f s; %.1f minutes of passes at %.0f frames a second\n",
              std::chrono::duration<double>(std::chrono::steady_clock::now() - startupBegan).count(), minutes,
              kPacedFramesPerSecond);
  std::fflush(stdout);

  soak::SoakLimits limits;
  if (noopDriver()) {
    // The no-op driver never releases the sampler views it is handed, among
    // other things: the resident size grows by some kilobytes a frame.
    limits.judgeResident = false;
    std::printf("show-soak: GALLIUM_NOOP: the resident size is shown, the heap is judged\n");
  }
  const auto began = std::chrono::steady_clock::now();
  const auto wanted = std::chrono::duration<double>(minutes * 60.0);
  // Room for every pass the paced frames can make, so that the samples kept
  // here never grow the heap they measure.
  int64_t framesPerPass = 1;
  while (!timeline::pastEndMarker(context.timeline, frameBeat(framesPerPass))) ++framesPerPass;
  std::vector<soak::PassSample> passes;
  passes.reserve(static_cast<size_t>(minutes * 60.0 * kPacedFramesPerSecond / static_cast<double>(framesPerPass)) +
                 soak::kMinimumPasses + 1);
  int64_t frames = 0;
  while (passes.size() < static_cast<size_t>(soak::kMinimumPasses) ||
         std::chrono::steady_clock::now() - began < wanted) {
    soak::PassSample sample;
    if (runPass(context, sample) == PassEnd::Interrupted) {
      std::printf("show-soak: interrupted in pass %zu; no verdict\n", passes.size() + 1);
      return 130;
    }
    passes.push_back(sample);
    frames += sample.frames;
    std::printf("%s\n", soak::describePass(static_cast<int>(passes.size()), sample).c_str());
    std::fflush(stdout);
  }

  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  const std::vector<std::string> missed = soak::missedGoals(passes, limits);
  for (const std::string& line : missed) std::printf("show-soak: goal missed: %s\n", line.c_str());
  std::printf("show-soak: %s over %zu passes, %lld frames, %.1f minutes\n",
              missed.empty() ? "steady" : "NOT steady", passes.size(), static_cast<long long>(frames),
              elapsed / 60.0);
  return missed.empty() ? 0 : 1;
}
