#include "audio/BlockRing.h"

#include <gtest/gtest.h>

#include <vector>

namespace audio {
namespace {

struct RingCase {
  const char* name;
  int frameCount;
  int channels;
  std::vector<uint32_t> initialBlocks;  // frames of each buffer of the initial fill
  uint32_t lastBlock;                   // frames of the final buffer
};

class BlockRingTest : public ::testing::TestWithParam<RingCase> {};

// Drains the ring as the audio thread does (initial fill, then one refill per
// finished buffer) and checks that the buffers tile the piece exactly.
TEST_P(BlockRingTest, HandsOutEveryFrameOnceInOrder) {
  const RingCase& c = GetParam();
  const std::vector<int16_t> samples(static_cast<std::size_t>(c.frameCount) * static_cast<std::size_t>(c.channels));
  BlockRing ring(samples.data(), c.channels, c.frameCount);

  std::vector<platform::AudioBuffer> buffers = ring.initialFill();
  ASSERT_EQ(buffers.size(), c.initialBlocks.size());
  for (std::size_t i = 0; i < buffers.size(); ++i) {
    EXPECT_EQ(buffers[i].frames, c.initialBlocks[i]) << "buffer " << i;
  }
  EXPECT_EQ(ring.ringIndex(), 0);
  EXPECT_EQ(ring.nextFrame(), std::min(c.frameCount, kRingSlots * kBlockFrames));

  int expectedSlot = 0;
  while (auto buffer = ring.refill()) {
    // Slots are reused in the order they were queued, so each refill takes the one that finished.
    expectedSlot = (expectedSlot + 1) % kRingSlots;
    EXPECT_EQ(ring.ringIndex(), expectedSlot);
    buffers.push_back(*buffer);
  }
  EXPECT_FALSE(ring.refill().has_value());

  const int16_t* expectedStart = samples.data();
  for (std::size_t i = 0; i < buffers.size(); ++i) {
    EXPECT_EQ(buffers[i].samples, expectedStart) << "buffer " << i << " leaves a gap or overlaps";
    EXPECT_GT(buffers[i].frames, 0u);
    EXPECT_LE(buffers[i].frames, static_cast<uint32_t>(kBlockFrames));
    if (i + 1 < buffers.size()) {
      EXPECT_EQ(buffers[i].frames, static_cast<uint32_t>(kBlockFrames));
    }
    expectedStart += static_cast<std::ptrdiff_t>(buffers[i].frames) * c.channels;
  }
  EXPECT_EQ(expectedStart, samples.data() + samples.size()) << "frames left unqueued";
  if (!buffers.empty()) {
    EXPECT_EQ(buffers.back().frames, c.lastBlock);
  }
  EXPECT_EQ(ring.nextFrame(), c.frameCount);
}

constexpr uint32_t B = kBlockFrames;

INSTANTIATE_TEST_SUITE_P(
    Pieces, BlockRingTest,
    ::testing::Values(
        RingCase{"Empty", 0, 2, {}, 0},
        RingCase{"OneFrame", 1, 2, {1}, 1},
        RingCase{"ShorterThanOneBlock", 1000, 1, {1000}, 1000},
        RingCase{"ShorterThanTheRing", 10000, 2, {B, B, 10000 - 2 * B}, 10000 - 2 * B},
        RingCase{"ExactMultipleOfTheBlock", 5 * B, 2, {B, B, B, B, B}, B},
        RingCase{"OneFramePastABlock", 5 * B + 1, 2, {B, B, B, B, B, 1}, 1},
        RingCase{"ExactlyTheRing", 8 * B, 2, {B, B, B, B, B, B, B, B}, B},
        RingCase{"LongerThanTheRing", 20 * B + 123, 2, {B, B, B, B, B, B, B, B}, 123},
        RingCase{"LongSixChannels", 11 * B + 1, 6, {B, B, B, B, B, B, B, B}, 1}),
    [](const ::testing::TestParamInfo<RingCase>& row) { return row.param.name; });

}  // namespace
}  // namespace audio
