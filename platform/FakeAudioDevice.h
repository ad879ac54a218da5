// A deterministic audio device for tests: nothing plays until the test
// advances its time by hand, and it records everything written and heard.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/AudioDevice.h"

namespace platform {

class FakeAudioDevice final : public AudioDevice {
 public:
  struct Options {
    bool failOpen = false;          // open() reports failure
    bool postsCloseNotice = true;   // false: close() stays silent until deliverCloseNotice()
  };

  FakeAudioDevice() = default;
  explicit FakeAudioDevice(Options options) : options_(options) {}

  bool open(const WaveFormat& format, AudioNoticeQueue& notices) override;
  void reset() override;
  void write(const AudioBuffer& buffer) override;
  void pause() override;
  void resume() override;
  uint32_t position() override;
  void close() override;

  // Plays up to `frames` frames from the queue when open and not paused,
  // posting a done notice for every buffer that finishes. Returns the frames
  // played; fewer than asked means the queue ran dry.
  uint32_t advance(uint32_t frames);

  // Posts the close notice that a device built with postsCloseNotice = false held back.
  void deliverCloseNotice();

  // Waits until at least `count` buffers have been written (or the device has
  // closed); a guard against hangs, not a measure of time.
  bool waitForWrites(std::size_t count, std::chrono::milliseconds timeout);

  std::optional<WaveFormat> openedFormat() const;
  std::vector<AudioBuffer> writes() const;  // every buffer written, in order
  std::vector<int16_t> heard() const;       // every sample played, in order
  bool isPaused() const;
  bool wasClosed() const;

 private:
  Options options_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  AudioNoticeQueue* notices_ = nullptr;
  std::optional<WaveFormat> format_;
  bool open_ = false;
  bool paused_ = false;
  bool closed_ = false;
  bool closeNoticeHeld_ = false;
  AudioBufferQueue queue_;
  uint32_t position_ = 0;
  std::vector<AudioBuffer> writes_;
  std::vector<int16_t> heard_;
};

}  // namespace platform
