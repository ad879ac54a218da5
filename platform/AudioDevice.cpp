/*
 * Implements the notice queue: post appends under the mutex and wakes one waiter, and take pops
 * the oldest notice without blocking.
 */
#include "platform/AudioDevice.h"

namespace platform {

void AudioNoticeQueue::post(AudioNotice notice) {
  {
    std::lock_guard lock(mutex_);
    notices_.push_back(notice);
  }
  // Notifies after the lock is released, so the woken thread can take the mutex straight away.
  arrived_.notify_one();
}

bool AudioNoticeQueue::waitForAny(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The predicate returns true at once when notices are already waiting and ignores spurious
  // wakeups.
  return arrived_.wait_for(lock, timeout, [this] { return !notices_.empty(); });
}

std::optional<AudioNotice> AudioNoticeQueue::take() {
  std::lock_guard lock(mutex_);
  if (notices_.empty()) return std::nullopt;
  const AudioNotice notice = notices_.front();
  notices_.pop_front();
  return notice;
}

}  // namespace platform
