// --video: the show at a fixed timestep, encoded as it renders.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/Window.h"
#include "tools/capture/FrameTimes.h"
#include "tools/capture/Modes.h"
#include "tools/capture/Progress.h"
#include "tools/capture/Readback.h"
#include "tools/capture/VideoEncoder.h"

namespace capture {

namespace {

// This is volatile sig_atomic_t so the handler's write is seen by the loop. The handler only sets
// the flag; the loop does the actual cleanup.
volatile sig_atomic_t interrupted = 0;

void onInterrupt(int) { interrupted = 1; }

}  // namespace

int recordVideo(app::DemoContext& context, const Options& options) {
  const FrameSpan frames = videoFrames(options.from, options.to, options.fps);
  VideoSettings settings;
  settings.path = options.video;
  settings.width = platform::pictureSize().width;
  settings.height = platform::pictureSize().height;
  settings.fps = options.fps;
  // The offset is the first frame's time in seconds: frame 300 at 30 fps starts the music at 10 s.
  settings.musicOffset = static_cast<double>(frames.first) / options.fps;
  settings.duration = static_cast<double>(frames.count) / options.fps;
  // Looked up relative to the working directory, not the output path.
  if (std::filesystem::is_regular_file("music.ogg")) {
    settings.music = "music.ogg";
  } else {
    std::fprintf(stderr, "show-capture: no music.ogg in the working directory; the video is silent\n");
  }
  VideoEncoder encoder;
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
    // Drawn before frame i renders, so the bar counts only finished frames. The call after the
    // loop shows 100%.
    showProgress(i, frames.count, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    renderFrame(context, videoFrameBeat(frames.first + i, options.fps), false);
    toVideoFrame(readScreen(), rgb);
    // Checked after the render but before the write, so an interrupted frame never reaches ffmpeg.
    // It returns 130 for SIGTERM as well as SIGINT.
    if (interrupted) {
      encoder.abort();
      std::fprintf(stderr, "\nshow-capture: interrupted; no video written\n");
      return 130;
    }
    if (!encoder.write(rgb, error)) {
      // abort stops ffmpeg and removes the partial file, so a failed run leaves no half-written
      // video.
      encoder.abort();
      std::fprintf(stderr, "\nshow-capture: %s\n", error.c_str());
      return 1;
    }
  }
  showProgress(frames.count, frames.count,
               std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
  // Ends the bar's line, which was redrawn with carriage returns.
  std::fputc('\n', stderr);
  if (!encoder.finish(error)) {
    std::fprintf(stderr, "show-capture: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr, "show-capture: %lld frames -> %s\n", static_cast<long long>(frames.count),
               options.video.c_str());
  return 0;
}

}  // namespace capture
