// The SDL2 back-end on SDL's disk driver, which writes every frame the device
// takes to a file (silence while paused), here faster than real time, so the
// test can compare what was played with what was queued.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "platform/AudioDevice.h"
#include "tests/audio/OggFixtures.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

class SdlAudioDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = audio::testing::freshDirectory("sdl");
    output_ = dir_ / "played.raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output_.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "1", 1);  // milliseconds per callback: faster than real time
  }

  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Counts done notices until `count` have come or the device closed; a guard
  // against hangs, not a measure of time.
  static int waitForNotices(AudioNoticeQueue& notices, int count, bool& closed) {
    int done = 0;
    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    while (done < count && !closed && std::chrono::steady_clock::now() < giveUp) {
      if (!notices.waitForAny(8ms)) continue;
      while (auto notice = notices.take()) {
        if (*notice == AudioNotice::BufferDone) ++done;
        if (*notice == AudioNotice::Closed) closed = true;
      }
    }
    return done;
  }

  std::vector<int16_t> played() const {
    std::ifstream in(output_, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
  }

  std::filesystem::path dir_;
  std::filesystem::path output_;
};

TEST_F(SdlAudioDeviceTest, PlaysQueuedBuffersBackToBackAndCountsWhatWasPlayed) {
  // Three buffers of odd lengths, every sample non-zero and unique.
  const uint32_t lengths[] = {3000, 4096, 1234};
  std::vector<std::vector<int16_t>> buffers;
  int16_t next = 1;
  for (uint32_t frames : lengths) {
    std::vector<int16_t> samples(frames * 2);
    for (int16_t& s : samples) s = next = static_cast<int16_t>(next % 30000 + 1);
    buffers.push_back(std::move(samples));
  }

  auto device = makeSdlAudioDevice();
  AudioNoticeQueue notices;
  WaveFormat format;  // stereo, 44100 Hz, 16-bit
  if (!device->open(format, notices)) GTEST_SKIP() << "SDL's disk audio driver is not available: " << SDL_GetError();
  device->reset();
  for (std::size_t i = 0; i < buffers.size(); ++i) device->write({buffers[i].data(), lengths[i]});
  EXPECT_EQ(device->position(), 0u) << "nothing plays while paused";
  device->resume();

  bool closed = false;
  EXPECT_EQ(waitForNotices(notices, 3, closed), 3);
  const uint32_t total = 3000 + 4096 + 1234;
  // The clock reaches the end of the music once the device buffer has drained, and holds there.
  const auto giveUp = std::chrono::steady_clock::now() + 20s;
  while (device->position() < total && std::chrono::steady_clock::now() < giveUp) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(device->position(), total);

  device->close();
  EXPECT_EQ(waitForNotices(notices, 1, closed), 0);
  EXPECT_TRUE(closed);
  EXPECT_EQ(device->position(), 0u);

  std::vector<int16_t> expected;
  for (const auto& b : buffers) expected.insert(expected.end(), b.begin(), b.end());
  const std::vector<int16_t> file = played();
  std::size_t start = 0;
  while (start < file.size() && file[start] == 0) ++start;
  ASSERT_GE(file.size(), start + expected.size());
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), file.begin() + static_cast<std::ptrdiff_t>(start)))
      << "the device did not play the buffers back to back";
  for (std::size_t i = start + expected.size(); i < file.size(); ++i) {
    ASSERT_EQ(file[i], 0) << "after the music the device plays silence";
  }
}

TEST_F(SdlAudioDeviceTest, ResetDropsQueuedBuffersWithTheirNotices) {
  std::vector<int16_t> samples(4096 * 2, 100);
  auto device = makeSdlAudioDevice();
  AudioNoticeQueue notices;
  if (!device->open(WaveFormat{}, notices)) GTEST_SKIP() << "SDL's disk audio driver is not available";
  device->write({samples.data(), 4096});
  device->write({samples.data(), 4096});
  device->reset();
  bool closed = false;
  EXPECT_EQ(waitForNotices(notices, 2, closed), 2);
  EXPECT_EQ(device->position(), 0u);
  device->close();
  waitForNotices(notices, 1, closed);
  EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace platform
