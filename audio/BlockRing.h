// The streaming arithmetic: the decoded piece goes to the device in blocks of
// 4096 frames through a ring of eight buffers that point straight into the
// sample array.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/AudioDevice.h"

namespace audio {

inline constexpr int kBlockFrames = 4096;
inline constexpr int kRingSlots = 8;

class BlockRing {
 public:
  BlockRing() = default;
  BlockRing(const int16_t* samples, int channels, int frameCount);

  // Slots 0, 1, ..., 7 in order, each refilled as below, then the ring index
  // back to 0. The buffers to queue, in order (fewer for a short piece).
  std::vector<platform::AudioBuffer> initialFill();

  // Points the slot at the ring index at the block that starts at the next
  // frame and moves on: a full block while more than a block remains, else
  // the rest of the piece. Nothing once every frame has been handed out.
  std::optional<platform::AudioBuffer> refill();

  int nextFrame() const { return nextFrame_; }
  int ringIndex() const { return ringIndex_; }

 private:
  const int16_t* samples_ = nullptr;
  int channels_ = 0;
  int frameCount_ = 0;
  int nextFrame_ = 0;
  int ringIndex_ = 0;
  std::array<platform::AudioBuffer, kRingSlots> slots_{};
};

}  // namespace audio
