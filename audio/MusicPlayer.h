// The show's music and its only clock.
//
// `MusicPlayer` decodes a whole Ogg Vorbis file and streams it on its own
// audio thread into an audio device; the free functions below run the one
// player of the show, on SDL2, with "music.ogg" from the working directory.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <thread>

#include "platform/AudioDevice.h"

namespace audio {

inline constexpr uint32_t kPlaybackRate = 44100;
inline constexpr double kFramesPerBeat = 15844.3125;  // 44100 * 60 / 167
inline constexpr std::chrono::milliseconds kNoticeWait{8};
inline constexpr std::chrono::milliseconds kStopWait{10000};
// How long a resume waits for the audio thread to have filled the device.
inline constexpr std::chrono::milliseconds kReadyWait{5000};

// The device format for a piece: 16-bit integer PCM at 44100 frames per
// second with the piece's channel count, whatever rate the file was made at.
platform::WaveFormat waveFormatFor(int channels);

class MusicPlayer {
 public:
  using WarningSink = std::function<void(std::string_view)>;
  using DeviceFactory = std::function<std::shared_ptr<platform::AudioDevice>()>;

  // The device is made by `makeDevice`, on the thread that calls start(), once
  // there is music to play. Warnings (nothing to play, no device) go to
  // `warn`, one line each.
  explicit MusicPlayer(DeviceFactory makeDevice, WarningSink warn = {});
  explicit MusicPlayer(std::shared_ptr<platform::AudioDevice> device, WarningSink warn = {});
  // Stops the audio thread; a thread that does not end is left to finish on its own.
  ~MusicPlayer();

  MusicPlayer(const MusicPlayer&) = delete;
  MusicPlayer& operator=(const MusicPlayer&) = delete;

  // Reads and decodes the file and starts the audio thread, which opens the
  // device, queues the first eight blocks and leaves it paused. False, after
  // one warning, when the file is missing or cannot be decoded. A piece longer
  // than ten minutes plays its first ten, after one warning. Call once.
  bool start(const std::filesystem::path& file);

  // Waits (at most `readyWait`) until the audio thread has filled and paused
  // the device, then resumes it. False when nothing was resumed.
  bool resume(std::chrono::milliseconds readyWait = kReadyWait);

  // Frames played since the device was reset; 0 while nothing plays.
  uint32_t position();

  // Asks the audio thread to stop and waits for it to end, at most `wait`.
  // False only when the wait ran out.
  bool stop(std::chrono::milliseconds wait = kStopWait);

  enum class Phase : int {
    Idle,      // no thread
    Starting,  // the thread is opening and filling the device
    Ready,     // open, filled and paused (or playing)
    Ended,     // the thread has returned (at once when no device opened)
  };
  Phase phase() const;

 private:
  // Waits until the phase is no longer `Starting`.
  Phase waitWhileStarting(std::chrono::milliseconds timeout) const;

  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

// The show's player. Each warns through platform::warning.
bool startMusic();
// Resumes the paused device once the audio thread has filled it.
void resumeMusic();
// Frames the device has played since it was opened.
uint32_t musicPosition();
// Asks the audio thread to stop and waits for it, at most 10 s.
bool stopMusic();

// The show clock: a play position in frames as beats at 167 beats per minute.
float showClock(uint32_t frames);

}  // namespace audio
