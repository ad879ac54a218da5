#include "platform/AudioDeviceClock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace platform {
namespace {

// Timer in microseconds; a device that calls back for 1024 frames at a time
// and reports 1024 frames of buffer, as SDL does with the show's settings.
constexpr uint64_t kTicksPerSecond = 1'000'000;
constexpr uint32_t kRate = 44100;
constexpr uint32_t kPeriod = 1024;
constexpr uint64_t kPeriodTicks = kPeriod * kTicksPerSecond / kRate;  // 23219 us
constexpr uint64_t kFrameTicks = kTicksPerSecond / 60;                 // a 60 Hz picture

// Drives a clock the way SDL's audio thread and the show's frame loop do:
// callbacks every period (with jitter), reads every 60 Hz frame, and keeps
// the facts every answer must respect.
class Simulation {
 public:
  explicit Simulation(uint32_t musicFrames) : clock_(kRate, kPeriod, kTicksPerSecond), musicLeft_(musicFrames) {}

  void callbackAt(uint64_t now) {
    const uint32_t music = std::min(kPeriod, musicLeft_);
    musicLeft_ -= music;
    handedOver_ += music;
    clock_.callback(now, music, kPeriod);
  }

  uint32_t readAt(uint64_t now) {
    const uint32_t position = clock_.position(now);
    EXPECT_GE(position, last_) << "went backwards at " << now;
    EXPECT_LE(position, handedOver_) << "ran ahead of the frames handed over at " << now;
    last_ = position;
    return position;
  }

  // Plays from `from` to `to`: the k-th callback from `start` comes at
  // start + k * period * (1 + slowdown), early or late by up to `jitterTicks`
  // (a device clock with scheduling noise on top); reads every 60 Hz frame.
  // Returns the answers.
  std::vector<uint32_t> play(uint64_t from, uint64_t to, int64_t jitterTicks, double slowdown, uint64_t start) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int64_t> jitter(-jitterTicks, jitterTicks);
    auto callbackTime = [&](uint64_t k) {
      const double onGrid = static_cast<double>(start) + static_cast<double>(k * kPeriodTicks) * (1.0 + slowdown);
      return static_cast<uint64_t>(std::max(0.0, onGrid + static_cast<double>(jitter(random))));
    };
    std::vector<uint32_t> answers;
    for (uint64_t frame = from; frame < to; frame += kFrameTicks) {
      while (nextCallback_ <= frame) {
        callbackAt(std::max(nextCallback_, lastCallback_));
        lastCallback_ = std::max(nextCallback_, lastCallback_);
        nextCallback_ = callbackTime(++callbacks_);
      }
      answers.push_back(readAt(frame));
    }
    return answers;
  }

  void startCallbacksAt(uint64_t start) {
    nextCallback_ = start;
    callbacks_ = 0;
  }
  uint64_t lastCallback() const { return lastCallback_; }

  AudioDeviceClock& clock() { return clock_; }
  uint32_t handedOver() const { return handedOver_; }

 private:
  AudioDeviceClock clock_;
  uint32_t musicLeft_;
  uint32_t handedOver_ = 0;
  uint32_t last_ = 0;
  uint64_t nextCallback_ = 0;
  uint64_t lastCallback_ = 0;
  uint64_t callbacks_ = 0;
};

TEST(AudioDeviceClock, IsZeroUntilTheFirstCallback) {
  AudioDeviceClock clock(kRate, kPeriod, kTicksPerSecond);
  EXPECT_EQ(clock.position(0), 0u);
  EXPECT_EQ(clock.position(10 * kTicksPerSecond), 0u);
}

struct SteadyCase {
  const char* name;
  int64_t jitterTicks;  // callbacks early or late by up to this much
  double slowdown;      // the device's clock against the timer
};

class SteadyPlayback : public ::testing::TestWithParam<SteadyCase> {};

TEST_P(SteadyPlayback, SixtyHertzFramesSeeDistinctIncreasingTimesThatTrackTheDevice) {
  const SteadyCase& c = GetParam();
  Simulation sim(100 * kRate);
  sim.startCallbacksAt(1000);
  const std::vector<uint32_t> answers = sim.play(0, 10 * kTicksPerSecond, c.jitterTicks, c.slowdown, 1000);
  // Skip the frames before the first callback has come and its buffer played.
  std::size_t first = 0;
  while (first < answers.size() && answers[first] == 0) ++first;
  ASSERT_LT(first, 4u);
  for (std::size_t i = first + 1; i < answers.size(); ++i) {
    EXPECT_GT(answers[i], answers[i - 1]) << "frame " << i << " repeats the time of the frame before";
  }
  // The clock stays within two periods of what the device has taken minus its buffer.
  const int64_t expected = static_cast<int64_t>(sim.handedOver()) - kPeriod;
  EXPECT_NEAR(static_cast<double>(answers.back()), static_cast<double>(expected), 2.0 * kPeriod);
}

INSTANTIATE_TEST_SUITE_P(Devices, SteadyPlayback,
                         ::testing::Values(SteadyCase{"Exact", 0, 0.0}, SteadyCase{"JitterOneMillisecond", 1000, 0.0},
                                           SteadyCase{"JitterFiveMilliseconds", 5000, 0.0},
                                           SteadyCase{"TwoPercentSlowWithJitter", 1000, 0.02},
                                           SteadyCase{"PointThreePercentFastWithJitter", 1000, -0.003}),
                         [](const ::testing::TestParamInfo<SteadyCase>& row) { return row.param.name; });

TEST(AudioDeviceClock, AnEagerStartDoesNotPutItAheadOfRealTime) {
  // Four callbacks at once fill a buffer deeper than the one reported, then
  // the device settles into its rhythm.
  Simulation sim(100 * kRate);
  for (int i = 0; i < 3; ++i) sim.callbackAt(0);
  sim.startCallbacksAt(0);
  const std::vector<uint32_t> answers = sim.play(0, 2 * kTicksPerSecond, 0, 0.0, 0);
  for (std::size_t i = 0; i < answers.size(); ++i) {
    // Real time, with the half percent the clock allows for a fast sound card.
    const uint64_t realTime = i * kFrameTicks * kRate / kTicksPerSecond * 201 / 200 + 1;
    EXPECT_LE(answers[i], realTime) << "frame " << i << " is ahead of what can have been heard";
    if (i > 0) {
      EXPECT_GT(answers[i], answers[i - 1]) << "frame " << i;
    }
  }
}

TEST(AudioDeviceClock, StandsStillWithinOnePeriodWhenTheDeviceStalls) {
  Simulation sim(100 * kRate);
  sim.startCallbacksAt(0);
  sim.play(0, kTicksPerSecond, 0, 0.0, 0);
  const uint64_t lastCallback = sim.lastCallback();
  const uint32_t atLastCallback = sim.clock().position(lastCallback);

  // No callback for a whole second: the clock moves on by at most one period,
  // then holds, and no frame shows a time past what was handed over.
  std::vector<uint32_t> stalled;
  for (uint64_t t = lastCallback + kFrameTicks; t < lastCallback + kTicksPerSecond; t += kFrameTicks) {
    stalled.push_back(sim.readAt(t));
  }
  EXPECT_LE(stalled.back() - atLastCallback, kPeriod);
  EXPECT_EQ(stalled.back(), stalled[stalled.size() / 2]) << "still moving half a second into the stall";

  // When the callbacks come back the clock carries on from where it stood.
  const uint64_t back = lastCallback + kTicksPerSecond;
  sim.startCallbacksAt(back);
  const std::vector<uint32_t> resumed = sim.play(back, back + kTicksPerSecond / 2, 0, 0.0, back);
  EXPECT_GT(resumed.back(), stalled.back());
}

TEST(AudioDeviceClock, HoldsAtTheLastMusicFrameOnceThePieceHasPlayed) {
  // Music runs out mid-callback; the device keeps calling back for silence.
  const uint32_t musicFrames = 10 * kPeriod + 300;
  Simulation sim(musicFrames);
  sim.startCallbacksAt(0);
  const std::vector<uint32_t> answers = sim.play(0, 2 * kTicksPerSecond, 0, 0.0, 0);
  EXPECT_EQ(answers.back(), musicFrames);
  EXPECT_EQ(sim.readAt(5 * kTicksPerSecond), musicFrames);
}

TEST(AudioDeviceClock, EarlyAndLateCallbacksNeverMoveItBack) {
  AudioDeviceClock clock(kRate, kPeriod, kTicksPerSecond);
  uint32_t last = 0;
  auto read = [&](uint64_t now) {
    const uint32_t position = clock.position(now);
    EXPECT_GE(position, last) << now;
    last = position;
  };
  // A late callback after the extrapolation has reached its cap, then a burst
  // of early ones, then a short one (the music ran dry), then silence.
  const uint64_t times[] = {0, 23219, 60000, 60100, 60200, 60300, 90000, 120000};
  const uint32_t music[] = {kPeriod, kPeriod, kPeriod, kPeriod, kPeriod, kPeriod, 100, 0};
  for (std::size_t i = 0; i < std::size(times); ++i) {
    read(times[i] > 0 ? times[i] - 1 : 0);
    clock.callback(times[i], music[i], kPeriod);
    read(times[i]);
    read(times[i] + 5000);
  }
  EXPECT_LE(last, 6 * kPeriod + 100);
}

TEST(AudioDeviceClock, HoldsWhilePausedAndStartsOverAfterAReset) {
  Simulation sim(100 * kRate);
  sim.startCallbacksAt(0);
  sim.play(0, kTicksPerSecond / 2, 0, 0.0, 0);
  const uint64_t pausedAt = kTicksPerSecond / 2;
  sim.clock().pause(pausedAt);
  const uint32_t held = sim.clock().position(pausedAt);
  EXPECT_GT(held, 0u);
  EXPECT_EQ(sim.clock().position(pausedAt + kTicksPerSecond), held);

  sim.clock().reset();
  EXPECT_EQ(sim.clock().position(pausedAt + 2 * kTicksPerSecond), 0u);
  sim.clock().callback(pausedAt + 2 * kTicksPerSecond, kPeriod, kPeriod);
  EXPECT_EQ(sim.clock().position(pausedAt + 2 * kTicksPerSecond), 0u) << "the first period is still in the buffer";
  EXPECT_EQ(sim.clock().position(pausedAt + 2 * kTicksPerSecond + kPeriodTicks), kPeriod - 1);
}

}  // namespace
}  // namespace platform
