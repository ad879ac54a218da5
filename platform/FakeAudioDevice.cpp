/*
 * Stands in for an audio device in tests. Every call takes one mutex, and nothing changes except
 * when the test calls a method; advance is the only thing that moves play forward. open records
 * the format and the notice queue and starts paused. write queues a buffer and records it. After
 * resume, advance takes frames from the queue, appends their samples to heard and moves the
 * position. close drops the queue and either posts the close notice or holds it. Each change
 * notifies changed_, which waitForWrites waits on.
 */
#include "platform/FakeAudioDevice.h"

namespace platform {

bool FakeAudioDevice::open(const WaveFormat& format, AudioNoticeQueue& notices) {
  std::lock_guard lock(mutex_);
  if (options_.failOpen) return false;
  notices_ = &notices;
  format_ = format;
  open_ = true;
  // Opens paused, so advance plays nothing until resume is called.
  paused_ = true;
  return true;
}

void FakeAudioDevice::reset() {
  std::lock_guard lock(mutex_);
  if (!open_) return;
  queue_.drop(*notices_);
  position_ = 0;
  changed_.notify_all();
}

void FakeAudioDevice::write(const AudioBuffer& buffer) {
  std::lock_guard lock(mutex_);
  if (!open_) return;
  queue_.push(buffer);
  writes_.push_back(buffer);
  changed_.notify_all();
}

void FakeAudioDevice::pause() {
  std::lock_guard lock(mutex_);
  paused_ = true;
  changed_.notify_all();
}

void FakeAudioDevice::resume() {
  std::lock_guard lock(mutex_);
  paused_ = false;
  changed_.notify_all();
}

uint32_t FakeAudioDevice::position() {
  std::lock_guard lock(mutex_);
  return open_ ? position_ : 0;
}

void FakeAudioDevice::close() {
  std::lock_guard lock(mutex_);
  if (!open_) return;
  queue_.drop(*notices_);
  open_ = false;
  // closed_ is never cleared, so from here on waitForWrites returns at once, whatever count it
  // asks for.
  closed_ = true;
  if (options_.postsCloseNotice) {
    notices_->post(AudioNotice::Closed);
  } else {
    closeNoticeHeld_ = true;
  }
  changed_.notify_all();
}

uint32_t FakeAudioDevice::advance(uint32_t frames) {
  std::lock_guard lock(mutex_);
  if (!open_ || paused_) return 0;
  const uint32_t channels = format_->channels;
  const uint32_t played = queue_.take(frames, channels, *notices_, [&](const int16_t* from, uint32_t count) {
    // count is in frames: with 2 channels, 60 frames append 120 samples.
    heard_.insert(heard_.end(), from, from + static_cast<std::size_t>(count) * channels);
  });
  position_ += played;
  return played;
}

void FakeAudioDevice::deliverCloseNotice() {
  std::lock_guard lock(mutex_);
  if (!closeNoticeHeld_) return;
  closeNoticeHeld_ = false;
  notices_->post(AudioNotice::Closed);
}

bool FakeAudioDevice::waitForWrites(std::size_t count, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return writes_.size() >= count || closed_; });
}

std::optional<WaveFormat> FakeAudioDevice::openedFormat() const {
  std::lock_guard lock(mutex_);
  return format_;
}

std::vector<AudioBuffer> FakeAudioDevice::writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

std::vector<int16_t> FakeAudioDevice::heard() const {
  std::lock_guard lock(mutex_);
  return heard_;
}

bool FakeAudioDevice::isPaused() const {
  std::lock_guard lock(mutex_);
  return paused_;
}

bool FakeAudioDevice::wasClosed() const {
  std::lock_guard lock(mutex_);
  return closed_;
}

}  // namespace platform
