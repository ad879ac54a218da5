/*
 * Hands the interleaved sample array out in blocks that point into it, cycling through eight
 * header slots. initialFill refills each slot once and then sets the ring index back to 0, also
 * when a short piece filled fewer slots. Each later refill rewrites the slot at the ring index.
 */
#include "audio/BlockRing.h"

#include <cstddef>

namespace audio {

BlockRing::BlockRing(const int16_t* samples, int channels, int frameCount)
    : samples_(samples), channels_(channels), frameCount_(frameCount) {}

std::vector<platform::AudioBuffer> BlockRing::initialFill() {
  std::vector<platform::AudioBuffer> queued;
  for (int slot = 0; slot < kRingSlots; ++slot) {
    if (auto buffer = refill()) queued.push_back(*buffer);
  }
  ringIndex_ = 0;
  return queued;
}

std::optional<platform::AudioBuffer> BlockRing::refill() {
  // Every frame is handed out, the last one included.
  if (nextFrame_ >= frameCount_) return std::nullopt;
  platform::AudioBuffer& header = slots_[static_cast<std::size_t>(ringIndex_)];
  header.samples = samples_ + static_cast<std::ptrdiff_t>(nextFrame_) * channels_;
  // For a piece of 10000 frames, the refills give 4096, 4096 and then 1808 frames.
  if (frameCount_ - nextFrame_ > kBlockFrames) {
    header.frames = kBlockFrames;
    nextFrame_ += kBlockFrames;
  } else {
    header.frames = static_cast<uint32_t>(frameCount_ - nextFrame_);
    nextFrame_ = frameCount_;
  }
  ringIndex_ = (ringIndex_ + 1) % kRingSlots;
  return header;
}

}  // namespace audio
