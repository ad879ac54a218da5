/*
 * VideoEncoder runs ffmpeg as a child process and pipes raw rgb24 frames into its standard input;
 * ffmpeg writes to a hidden partial file beside the target. The expected order is start once,
 * write once per frame with exactly width × height × 3 bytes, then finish or abort. finish closes
 * the pipe, waits for ffmpeg, and on success renames the partial file into place. abort, also run
 * by the destructor, closes the pipe, terminates the child and deletes the partial file.
 */
#include "tools/capture/VideoEncoder.h"

#include <errno.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace capture {

// Searches PATH the way a shell does and returns the first executable match. It returns an empty
// string when PATH is unset or nothing matches.
std::string findExecutable(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::string rest = path;
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string dir = rest.substr(0, colon);
    rest = colon == std::string::npos ? std::string() : rest.substr(colon + 1);
    // An empty entry means the current directory, so "/usr/bin::/bin" tries "./ffmpeg" second.
    const std::string candidate = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

std::string partialPath(const std::string& path) {
  const std::filesystem::path p(path);
  // Keeps the extension, which tells ffmpeg the container.
  return (p.parent_path() / ("." + p.stem().string() + ".partial" + p.extension().string())).string();
}

VideoEncoder::~VideoEncoder() { abort(); }

bool VideoEncoder::start(const VideoSettings& settings, std::string& error) {
  // Kept for finish, which needs the final path.
  settings_ = settings;
  const std::string ffmpeg = findExecutable("ffmpeg");
  if (ffmpeg.empty()) {
    error = kNoFfmpeg;
    return false;
  }
  const std::filesystem::path directory = std::filesystem::path(settings.path).parent_path();
  // Checked up front so a missing directory is reported by name rather than as a bare ffmpeg
  // failure.
  if (!directory.empty() && !std::filesystem::is_directory(directory)) {
    error = "cannot write " + settings.path + ": no directory " + directory.string();
    return false;
  }
  partial_ = partialPath(settings.path);

  char size[32], rate[16], offset[32], duration[32];
  std::snprintf(size, sizeof size, "%dx%d", settings.width, settings.height);
  std::snprintf(rate, sizeof rate, "%d", settings.fps);
  // Seconds with six decimals: 10 s becomes "10.000000".
  std::snprintf(offset, sizeof offset, "%.6f", settings.musicOffset);
  std::snprintf(duration, sizeof duration, "%.6f", settings.duration);
  // Arguments go to ffmpeg directly, never through a shell, so no file name
  // can change what runs.
  std::vector<std::string> args = {ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                                   "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", size, "-framerate", rate,
                                   "-i", "pipe:0"};
  if (settings.music) {
    // Placed before the second -i, -ss and -t apply to the music input. The maps take the piped
    // video and the music's first audio stream.
    args.insert(args.end(), {"-ss", offset, "-t", duration, "-i", *settings.music, "-map", "0:v:0", "-map",
                             "1:a:0", "-c:a", "aac", "-b:a", "192k"});
  }
  args.insert(args.end(), {"-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p",
                           "-movflags", "+faststart", "-t", duration, partial_});

  int fds[2];
  if (pipe(fds) != 0) {
    error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
    return false;
  }
  child_ = fork();
  if (child_ < 0) {
    error = std::string("cannot start ffmpeg: ") + std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (child_ == 0) {
    // In the child, the pipe's read end becomes stdin. Both original descriptors are closed so
    // ffmpeg sees end of input once the parent closes its write end.
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // execv does no PATH search, which is why findExecutable builds a full path. If exec fails the
    // child exits with 127, which finish reports as "status 127".
    execv(argv[0], argv.data());
    _exit(127);
  }
  // Once the parent has closed its read end, a write fails as soon as ffmpeg exits, instead of
  // blocking.
  close(fds[0]);
  pipe_ = fds[1];
  // A dead ffmpeg must give us an error to report, not a SIGPIPE.
  signal(SIGPIPE, SIG_IGN);
  return true;
}

bool VideoEncoder::write(const std::vector<uint8_t>& rgb, std::string& error) {
  size_t done = 0;
  while (done < rgb.size()) {
    // A pipe may take only part of a frame, so the loop resends the rest. A write cut short by a
    // signal (EINTR) is retried.
    const ssize_t n = ::write(pipe_, rgb.data() + done, rgb.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = "ffmpeg stopped taking frames (see its message above)";
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool VideoEncoder::finish(std::string& error) {
  close(pipe_);
  pipe_ = -1;
  int status = 0;
  // Retries a wait cut short by a signal. Closing the pipe first lets ffmpeg reach end of input
  // and exit.
  while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
  child_ = -1;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    // A child killed by a signal has no exit code, so the message shows -1.
    error = "ffmpeg failed (status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
            "); no video written";
    std::filesystem::remove(partial_);
    return false;
  }
  std::error_code renamed;
  // The partial file sits in the target's directory, so the rename stays within that directory.
  std::filesystem::rename(partial_, settings_.path, renamed);
  if (renamed) {
    error = "cannot move the video to " + settings_.path + ": " + renamed.message();
    std::filesystem::remove(partial_);
    return false;
  }
  return true;
}

void VideoEncoder::abort() {
  // finish sets both pipe_ and child_ to -1, so the destructor's abort after a finish leaves them
  // alone.
  if (pipe_ >= 0) {
    close(pipe_);
    pipe_ = -1;
  }
  if (child_ > 0) {
    kill(child_, SIGTERM);
    int status = 0;
    while (waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
  }
  // After a successful finish the partial file has already been renamed away, and removing it
  // fails quietly into `ignored`.
  if (!partial_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(partial_, ignored);
  }
}

}  // namespace capture
