#include "platform/AudioDeviceClock.h"

#include <algorithm>

namespace platform {

AudioDeviceClock::AudioDeviceClock(uint32_t framesPerSecond, uint32_t bufferedFrames, uint64_t timerFrequency)
    : framesPerSecond_(framesPerSecond), bufferedFrames_(bufferedFrames), timerFrequency_(std::max<uint64_t>(timerFrequency, 1)) {}

void AudioDeviceClock::callback(uint64_t now, uint32_t musicFrames, uint32_t deviceFrames) {
  if (!anchored_) {
    // The speaker starts (or carries on) from here no earlier than now.
    anchorTime_ = now;
    anchorFrame_ = paused_ ? pausedFrame_ : (deviceFramesTaken_ > bufferedFrames_ ? deviceFramesTaken_ - bufferedFrames_ : 0);
    anchored_ = true;
  }
  musicFrames = std::min(musicFrames, deviceFrames);
  if (musicFrames > 0) segments_.push_back({deviceFramesTaken_, musicFramesTaken_, musicFrames});
  deviceFramesTaken_ += deviceFrames;
  musicFramesTaken_ += musicFrames;
  lastCallbackTime_ = now;
  lastCallbackFrames_ = deviceFrames;
  paused_ = false;

  // From now on the speaker is never behind both what the device holds and
  // real time, so segments that end before that are no longer needed.
  const uint64_t earliest =
      std::min(deviceFramesTaken_ > bufferedFrames_ ? deviceFramesTaken_ - bufferedFrames_ : 0, realTimeFrame(now));
  while (segments_.size() >= 2 && segments_[1].deviceStart <= earliest) segments_.pop_front();
}

void AudioDeviceClock::pause(uint64_t now) {
  pausedFrame_ = speakerFrame(now);
  paused_ = true;
  anchored_ = false;
}

void AudioDeviceClock::reset() {
  segments_.clear();
  deviceFramesTaken_ = 0;
  musicFramesTaken_ = 0;
  lastCallbackTime_ = 0;
  lastCallbackFrames_ = 0;
  paused_ = false;
  pausedFrame_ = 0;
  anchored_ = false;
  lastAnswer_ = 0;
}

uint64_t AudioDeviceClock::speakerFrame(uint64_t now) const {
  if (paused_) return pausedFrame_;
  if (deviceFramesTaken_ == 0) return 0;
  const uint64_t base = deviceFramesTaken_ > bufferedFrames_ ? deviceFramesTaken_ - bufferedFrames_ : 0;
  const uint64_t ticks = now > lastCallbackTime_ ? now - lastCallbackTime_ : 0;
  // Cap in ticks first so that the product below stays far from overflowing.
  const uint64_t rate = std::max<uint32_t>(framesPerSecond_, 1);
  const uint64_t capTicks = (static_cast<uint64_t>(lastCallbackFrames_) * timerFrequency_ + rate - 1) / rate;
  const uint64_t elapsed = std::min(ticks, capTicks) * rate / timerFrequency_;
  const uint64_t estimate = std::min(base + std::min<uint64_t>(elapsed, lastCallbackFrames_), deviceFramesTaken_);
  // A device that takes several callbacks' worth at once (filling a buffer
  // deeper than the one it reports) is still heard no faster than real time.
  return std::min(estimate, realTimeFrame(now));
}

uint64_t AudioDeviceClock::realTimeFrame(uint64_t now) const {
  const uint64_t sinceAnchor = now > anchorTime_ ? now - anchorTime_ : 0;
  const uint64_t frames = sinceAnchor / timerFrequency_ * framesPerSecond_ +
                          sinceAnchor % timerFrequency_ * framesPerSecond_ / timerFrequency_;
  // Sound card and timer clocks disagree by a few hundred parts per million at
  // most; half a percent of slack keeps a slightly fast card from being held back.
  return anchorFrame_ + frames + frames / 200;
}

uint64_t AudioDeviceClock::musicHeardAt(uint64_t deviceFrame) const {
  for (auto it = segments_.rbegin(); it != segments_.rend(); ++it) {
    if (it->deviceStart <= deviceFrame) {
      return it->musicStart + std::min<uint64_t>(deviceFrame - it->deviceStart, it->musicFrames);
    }
  }
  return segments_.empty() ? musicFramesTaken_ : segments_.front().musicStart;
}

uint32_t AudioDeviceClock::position(uint64_t now) {
  lastAnswer_ = std::max(lastAnswer_, musicHeardAt(speakerFrame(now)));
  return static_cast<uint32_t>(lastAnswer_);
}

}  // namespace platform
