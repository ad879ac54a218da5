// Encodes raw RGB frames to an H.264 video with the `ffmpeg` executable,
// muxing in the music. The video is written under a temporary name beside
// the final one and renamed only once ffmpeg has finished successfully, so an
// interrupted or failed run never leaves a half-written file under the final
// name.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace capture {

struct VideoSettings {
  std::string path;  // the final name
  int width = 0;
  int height = 0;
  int fps = 30;
  // The music to mux in, its start and length in seconds; none for a silent video.
  std::optional<std::string> music;
  double musicOffset = 0.0;
  double duration = 0.0;
};

// An executable's place on PATH, or empty.
std::string findExecutable(const std::string& name);

inline constexpr const char* kNoFfmpeg = "ffmpeg is not installed (no ffmpeg on PATH); install it to capture video";

// The temporary name a video is written under before it is complete.
std::string partialPath(const std::string& path);

class VideoEncoder {
 public:
  VideoEncoder() = default;
  VideoEncoder(const VideoEncoder&) = delete;
  VideoEncoder& operator=(const VideoEncoder&) = delete;
  ~VideoEncoder();

  // Starts ffmpeg. False, with `error` set to one line, when it cannot.
  bool start(const VideoSettings& settings, std::string& error);
  // One frame of width x height RGB bytes, top row first.
  bool write(const std::vector<uint8_t>& rgb, std::string& error);
  // Waits for ffmpeg and moves the video to its final name.
  bool finish(std::string& error);
  // Stops ffmpeg and removes the partial file.
  void abort();

 private:
  VideoSettings settings_;
  std::string partial_;
  pid_t child_ = -1;
  int pipe_ = -1;
};

}  // namespace capture
