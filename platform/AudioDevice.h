// The audio output the music streams into: a 16-bit PCM device with a queue
// of buffers, pause and resume, and a play position in frames.
//
// The streaming thread owns the queue; the main thread only resumes the device
// and reads its position. Every operation may be called from either thread.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace platform {

// Integer PCM, 16 bits per sample, interleaved channels.
struct WaveFormat {
  uint16_t formatTag = 1;
  uint16_t channels = 2;
  uint32_t framesPerSecond = 44100;
  uint32_t averageBytesPerSecond = 44100 * 4;
  uint16_t blockAlign = 4;  // bytes per frame
  uint16_t bitsPerSample = 16;
};

// What a device tells the streaming thread.
enum class AudioNotice {
  BufferDone,  // the oldest queued buffer has finished (played or dropped)
  Closed,      // the device has closed; nothing more will come
};

// A thread-safe queue of notices that the streaming thread waits on.
class AudioNoticeQueue {
 public:
  void post(AudioNotice notice);

  // Waits until a notice is waiting or the timeout has passed; true when one is.
  bool waitForAny(std::chrono::milliseconds timeout);

  // The oldest waiting notice, if any, without blocking.
  std::optional<AudioNotice> take();

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<AudioNotice> notices_;
};

// A buffer handed to the device: interleaved frames that stay valid, unchanged,
// until the device reports the buffer done.
struct AudioBuffer {
  const int16_t* samples = nullptr;
  uint32_t frames = 0;
};

// The buffers a device holds, oldest first, played one after another without
// a gap. Not synchronised: the device guards it with its own lock.
class AudioBufferQueue {
 public:
  void push(const AudioBuffer& buffer) { buffers_.push_back(buffer); }

  // Takes up to `frames` frames of `channels` samples from the oldest buffers,
  // handing each run to play(samples, frames), and posts a done notice for
  // every buffer that finishes. Fewer frames than asked: the queue ran dry.
  template <typename Play>
  uint32_t take(uint32_t frames, uint32_t channels, AudioNoticeQueue& notices, Play&& play) {
    uint32_t taken = 0;
    while (taken < frames && !buffers_.empty()) {
      const AudioBuffer& front = buffers_.front();
      const uint32_t count = std::min(frames - taken, front.frames - frontTaken_);
      play(front.samples + static_cast<std::size_t>(frontTaken_) * channels, count);
      taken += count;
      frontTaken_ += count;
      if (frontTaken_ == front.frames) {
        buffers_.pop_front();
        frontTaken_ = 0;
        notices.post(AudioNotice::BufferDone);
      }
    }
    return taken;
  }

  // Drops every buffer; each still gets its done notice.
  void drop(AudioNoticeQueue& notices) {
    for (std::size_t i = 0; i < buffers_.size(); ++i) notices.post(AudioNotice::BufferDone);
    buffers_.clear();
    frontTaken_ = 0;
  }

 private:
  std::deque<AudioBuffer> buffers_;
  uint32_t frontTaken_ = 0;  // frames of the oldest buffer already taken
};

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;

  // Opens the device with the format, paused, posting its notices to `notices`
  // (which must outlive the device's closing). False when the device cannot be
  // opened with that format.
  virtual bool open(const WaveFormat& format, AudioNoticeQueue& notices) = 0;

  // Drops every queued buffer (each still gets its done notice) and sets the
  // position back to 0.
  virtual void reset() = 0;

  // Queues a buffer; buffers play one after another without a gap.
  virtual void write(const AudioBuffer& buffer) = 0;

  virtual void pause() = 0;
  virtual void resume() = 0;

  // Frames played since the last reset; 0 when the device is not open.
  virtual uint32_t position() = 0;

  // Closes the device (dropping anything queued) and posts the closed notice.
  virtual void close() = 0;
};

// The system's audio output through SDL2.
std::shared_ptr<AudioDevice> makeSdlAudioDevice();

}  // namespace platform
