/*
 * Tests MusicPlayer end to end against a fake audio device. Each input case writes a generated or
 * damaged Ogg file into a fresh directory, then starts and resumes the player. The test then
 * checks one of two outcomes: the device hears the independently decoded piece exactly once, or
 * the player stays silent with the expected number of warnings. Playback moves forward only when
 * the test advances the fake device, so the queue depth can be checked after every step. Further
 * tests cover stopping, a late close notice, starting twice, the beat clock, and bounded memory
 * when decoding a huge codebook.
 */
#include "audio/MusicPlayer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "audio/BlockRing.h"
#include "audio/MusicDecoder.h"
#include "platform/FakeAudioDevice.h"
#include "tests/audio/OggFixtures.h"

namespace audio {
namespace {

using namespace std::chrono_literals;
using testing::codebookOgg;
using testing::freshDirectory;
using testing::toneOgg;

// Guards against hangs only; nothing here measures time.
constexpr auto kPatience = 10s;

// When exists is false, no file is written, so the player is started on a path that does not
// exist; otherwise bytes are written as they are.
struct Fixture {
  bool exists = true;
  std::vector<uint8_t> bytes;
};

// The fixed seed gives the same bytes on every run; each byte keeps the low 8 bits of a 32-bit
// draw.
std::vector<uint8_t> randomBytes(std::size_t count) {
  std::mt19937 random(7);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

// A keep larger than the input leaves it whole.
std::vector<uint8_t> truncated(std::vector<uint8_t> bytes, std::size_t keep) {
  bytes.resize(std::min(keep, bytes.size()));
  return bytes;
}

// A few hundred bytes of set-up header whose lattice codebook the decoder
// would expand to a 1 GB table (8 Mi entries x 30 dimensions x 4 bytes), and
// fill, before failing on the next field.
std::vector<uint8_t> hugeCodebook() { return codebookOgg(1 << 23, 23, 30, 1); }

// A codebook of 65536 x 32512 lookup values: the decoder passes their byte
// counts to its allocator as ints, where twice the count wraps to -32 MB. An
// arena then hands out memory 32 MB past its own end and the decoder writes
// there.
std::vector<uint8_t> wrappingCodebook() { return codebookOgg(65536, 16, 32512, 2); }

// A valid stream whose comment header claims 2^29 comments: the decoder's
// comment list size overflows to 0 and it crashes freeing the list.
std::vector<uint8_t> hugeCommentCount() {
  // The offsets below follow the Ogg and Vorbis layouts. The first page is a 27-byte header, one
  // segment byte and the 30-byte identification packet. Adding the second page's 27-byte header
  // and its segment count (header byte 26) reaches the comment packet. That packet holds 7 bytes
  // of type and magic, then the 32-bit little-endian vendor length at offset 7, then the vendor
  // string, then the comment count, overwritten here in little-endian order.
  std::vector<uint8_t> bytes = toneOgg(40000, 2, 44100);
  const std::size_t secondPage = 27 + 1 + 30;
  const std::size_t packet = secondPage + 27 + bytes[secondPage + 26];
  const std::size_t vendor = bytes[packet + 7] | bytes[packet + 8] << 8 | bytes[packet + 9] << 16 |
                             static_cast<std::size_t>(bytes[packet + 10]) << 24;
  const std::size_t count = packet + 11 + vendor;
  bytes[count] = 0x00;
  bytes[count + 1] = 0x00;
  bytes[count + 2] = 0x00;
  bytes[count + 3] = 0x20;
  return bytes;
}

// One row per input file, naming what to feed the player and what must come of it.
struct InputCase {
  const char* name;
  std::function<Fixture()> make;
  // False makes the fake device refuse to open, whatever the file holds.
  bool deviceOpens = true;
  // Expected outcome.
  bool plays;                 // the piece streams to the device
  int warnings;               // warning lines
  int channels = 0;           // device channels when it plays
  int frames = -1;            // decoded frames when it plays (-1: whatever the decoder makes of it)
};

class MusicInputTest : public ::testing::TestWithParam<InputCase> {};

// Plays the whole piece through the fake device, advancing it in steps that
// straddle block boundaries and letting the audio thread refill in between.
void playToTheEnd(platform::FakeAudioDevice& device, MusicPlayer& player, int frameCount) {
  // Rounds up, so a partial last block counts: 10000 frames in 4096-frame blocks give 3.
  const int totalBlocks = (frameCount + kBlockFrames - 1) / kBlockFrames;
  int heard = 0;
  while (heard < frameCount) {
    const int finished = heard == frameCount ? totalBlocks : heard / kBlockFrames;
    // Each finished block is refilled at once, so the queue should stay kRingSlots blocks ahead of
    // playback, capped at the piece's block count. After 3 finished blocks with 8 slots, 11 writes
    // are due.
    const auto due = static_cast<std::size_t>(std::min(totalBlocks, finished + kRingSlots));
    ASSERT_TRUE(device.waitForWrites(due, kPatience)) << "no refill after " << heard << " frames";
    ASSERT_EQ(device.writes().size(), due) << "the queue should be full again, no more, no less";
    // 3001 frames per step means consecutive steps end at shifting offsets inside blocks,
    // sometimes crossing one boundary and sometimes none.
    const uint32_t step = 3001;
    const uint32_t played = device.advance(step);
    // A short step is allowed only at the very end; anywhere else it means a refill came too late.
    ASSERT_EQ(played, std::min<uint32_t>(step, static_cast<uint32_t>(frameCount - heard)))
        << "the device ran dry at frame " << heard;
    heard += static_cast<int>(played);
    EXPECT_EQ(player.position(), static_cast<uint32_t>(heard));
  }
  EXPECT_EQ(device.advance(4096), 0u) << "nothing past the end";
  // Every block was queued exactly once, with no extra write after the end.
  EXPECT_EQ(device.writes().size(), static_cast<std::size_t>(totalBlocks));
}

TEST_P(MusicInputTest, PlaysOrRunsSilentWithOneWarning) {
  const InputCase& c = GetParam();
  const auto dir = freshDirectory(c.name);
  const auto file = dir / "music.ogg";
  const Fixture fixture = c.make();
  if (fixture.exists) testing::writeFile(file, fixture.bytes);

  auto device = std::make_shared<platform::FakeAudioDevice>(platform::FakeAudioDevice::Options{.failOpen = !c.deviceOpens});
  std::vector<std::string> warnings;
  MusicPlayer player(device, [&](std::string_view line) { warnings.emplace_back(line); });

  // Only resume's result decides the outcome; start's result matters only for the Idle check
  // below.
  const bool started = player.start(file);
  const bool resumed = player.resume();
  EXPECT_EQ(resumed, c.plays);
  EXPECT_EQ(static_cast<int>(warnings.size()), c.warnings) << (warnings.empty() ? "" : warnings.front());

  if (!c.plays) {
    EXPECT_EQ(player.position(), 0u);
    EXPECT_EQ(showClock(player.position()), 0.0f);
    EXPECT_TRUE(device->writes().empty());
    // A start that was refused must leave the player untouched in Idle.
    if (!started) {
      EXPECT_EQ(player.phase(), MusicPlayer::Phase::Idle);
    }
    // Stopping a player that never played still succeeds and adds no warning.
    EXPECT_TRUE(player.stop());
    EXPECT_EQ(static_cast<int>(warnings.size()), c.warnings);
    return;
  }

  ASSERT_TRUE(started);
  // Decoding the same bytes again gives the reference for the frame count and for what the device
  // must hear.
  const DecodedMusic decoded = decodeMusic(fixture.bytes);
  ASSERT_TRUE(decoded.ok());
  if (c.frames >= 0) {
    ASSERT_EQ(decoded.frameCount, c.frames);
  }
  const auto format = device->openedFormat();
  ASSERT_TRUE(format.has_value());
  EXPECT_EQ(format->channels, c.channels);
  // The device is opened at 44100 frames per second for every playing case, including the file
  // encoded at 48000 Hz.
  EXPECT_EQ(format->framesPerSecond, 44100u);
  // Each sample is 16 bits, so a frame takes 2 bytes per channel.
  EXPECT_EQ(format->blockAlign, 2 * c.channels);
  EXPECT_EQ(format->averageBytesPerSecond, 44100u * 2u * static_cast<uint32_t>(c.channels));
  EXPECT_EQ(format->bitsPerSample, 16);

  // The resume came after the initial fill, however quick it was.
  const int initialBlocks = std::min(kRingSlots, (decoded.frameCount + kBlockFrames - 1) / kBlockFrames);
  EXPECT_EQ(device->writes().size(), static_cast<std::size_t>(initialBlocks));
  EXPECT_FALSE(device->isPaused());
  EXPECT_EQ(player.position(), 0u);

  ASSERT_NO_FATAL_FAILURE(playToTheEnd(*device, player, decoded.frameCount));
  const std::vector<int16_t> heard = device->heard();
  // Exact equality catches gaps, repeats and reordering across block boundaries.
  EXPECT_TRUE(heard == decoded.samples) << "the device did not hear the decoded piece exactly once, in order";
  EXPECT_EQ(player.position(), static_cast<uint32_t>(decoded.frameCount)) << "the clock holds at the end";

  EXPECT_TRUE(player.stop());
  EXPECT_TRUE(device->wasClosed());
  // Reaching the end leaves the player Ended even after stop.
  EXPECT_EQ(player.phase(), MusicPlayer::Phase::Ended);
  EXPECT_EQ(static_cast<int>(warnings.size()), c.warnings);
}

Fixture file(std::vector<uint8_t> bytes) { return {true, std::move(bytes)}; }

INSTANTIATE_TEST_SUITE_P(
    Inputs, MusicInputTest,
    ::testing::Values(
        InputCase{"Missing", [] { return Fixture{false, {}}; }, true, false, 1},
        InputCase{"Empty", [] { return file({}); }, true, false, 1},
        InputCase{"RandomBytes", [] { return file(randomBytes(20000)); }, true, false, 1},
        InputCase{"TruncatedInTheHeaders", [] { return file(truncated(toneOgg(40000, 2, 44100), 200)); }, true, false, 1},
        InputCase{"CommentCountPastThePacket", [] { return file(hugeCommentCount()); }, true, false, 1},
        InputCase{"HugeCodebook", [] { return file(hugeCodebook()); }, true, false, 1},
        InputCase{"CodebookSizeWrapsAround", [] { return file(wrappingCodebook()); }, true, false, 1},
        InputCase{"TruncatedMidStream",
                  [] {
                    // Cutting at two thirds damages the audio pages, not the headers, so the file
                    // still plays. Its frame count is left to the decoder.
                    const auto whole = toneOgg(100000, 2, 44100);
                    return file(truncated(whole, whole.size() * 2 / 3));
                  },
                  true, true, 0, 2, -1},
        InputCase{"Mono", [] { return file(toneOgg(40000, 1, 44100)); }, true, true, 0, 1, 40000},
        InputCase{"Recordedat48000Hz", [] { return file(toneOgg(40000, 2, 48000)); }, true, true, 0, 2, 40000},
        InputCase{"SixChannels", [] { return file(toneOgg(40000, 6, 44100)); }, true, true, 0, 6, 40000},
        InputCase{"ShorterThanTheRing", [] { return file(toneOgg(10000, 2, 44100)); }, true, true, 0, 2, 10000},
        InputCase{"ExactMultipleOfTheBlock", [] { return file(toneOgg(5 * 4096, 2, 44100)); }, true, true, 0, 2, 5 * 4096},
        InputCase{"OneFramePastABlock", [] { return file(toneOgg(5 * 4096 + 1, 2, 44100)); }, true, true, 0, 2,
                  5 * 4096 + 1},
        // Declares 10 minutes and 66 ms in under 60 KB; the first 10 minutes play.
        InputCase{"LongerThanTenMinutes",
                  [] { return file(testing::silentPacketsOgg(kMaxMusicFrames / 1024 + 64)); }, true, true, 1,
                  1, kMaxMusicFrames},
        InputCase{"NoAudioDevice", [] { return file(toneOgg(40000, 2, 44100)); }, false, false, 1}),
    [](const ::testing::TestParamInfo<InputCase>& row) { return row.param.name; });

// Loading a file whose set-up header declares a gigabyte of tables, in a
// child process whose peak resident memory is its own.
TEST(MusicDecoder, HugeCodebookLoadsWithinBoundedMemory) {
  const std::vector<uint8_t> bytes = hugeCodebook();
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  // The decode runs in a forked child so that ru_maxrss, a per-process peak reported in kilobytes
  // on Linux, reflects only this process and not earlier tests.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    const DecodedMusic music = decodeMusic(bytes);
    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    // Because ru_maxrss is a peak, the difference is how far decoding pushed memory above
    // everything reached before.
    const long grownKb = after.ru_maxrss - before.ru_maxrss;
    const bool written = write(pipeEnds[1], &grownKb, sizeof grownKb) == sizeof grownKb;
    // The child exits with 0 only when it both reported its growth and the decode failed. _exit
    // skips the static destructors and the test framework's teardown in the child.
    _exit(written && !music.ok() ? 0 : 1);
  }
  // Closing the parent's write end lets read return at once if the child dies without writing.
  close(pipeEnds[1]);
  long grownKb = -1;
  const bool read = ::read(pipeEnds[0], &grownKb, sizeof grownKb) == sizeof grownKb;
  close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0 && read) << "the child failed to decode or report";
  // The limit is 64 MB, far below the 1 GB the header's codebook would need if expanded.
  EXPECT_LT(grownKb, 64 * 1024) << "peak resident memory grew by " << grownKb << " KB";
}

// 200000 frames is many more blocks than the ring holds, so refills are still under way when a
// test stops.
class MusicStopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = freshDirectory("stop");
    testing::writeFile(dir_ / "music.ogg", toneOgg(200000, 2, 44100));
  }
  std::filesystem::path dir_;
};

TEST_F(MusicStopTest, StopsMidPieceAndQueuesNothingAfterwards) {
  auto device = std::make_shared<platform::FakeAudioDevice>();
  MusicPlayer player(device, [](std::string_view) { FAIL() << "no warning expected"; });
  ASSERT_TRUE(player.start(dir_ / "music.ogg"));
  ASSERT_TRUE(player.resume());
  // 8 writes form the initial fill. Advancing 3 blocks and 5 frames finishes 3 blocks, which
  // should bring exactly 3 refills, for 11 writes.
  ASSERT_TRUE(device->waitForWrites(8, kPatience));
  ASSERT_EQ(device->advance(3 * 4096 + 5), 3u * 4096u + 5u);
  ASSERT_TRUE(device->waitForWrites(11, kPatience));

  EXPECT_TRUE(player.stop());
  EXPECT_TRUE(device->wasClosed());
  EXPECT_EQ(player.phase(), MusicPlayer::Phase::Ended);
  // The position reads 0 once the player has stopped, not the frames already heard.
  EXPECT_EQ(player.position(), 0u);
  // The close dropped eight queued buffers; their done notices must not refill.
  EXPECT_EQ(device->writes().size(), 11u);
  EXPECT_TRUE(player.stop()) << "a second stop finds no thread";
}

// Without resume the thread has queued nothing, yet stop must still end it.
TEST_F(MusicStopTest, StopBeforeResumeEndsTheThread) {
  auto device = std::make_shared<platform::FakeAudioDevice>();
  MusicPlayer player(device);
  ASSERT_TRUE(player.start(dir_ / "music.ogg"));
  EXPECT_TRUE(player.stop());
  EXPECT_EQ(player.phase(), MusicPlayer::Phase::Ended);
  EXPECT_EQ(player.position(), 0u);
}

TEST_F(MusicStopTest, GivesUpWhenTheCloseNoticeNeverComesAndTheThreadEndsOnceItDoes) {
  // With no close notice posted, the player's thread cannot finish on its own after the device
  // closes.
  auto device = std::make_shared<platform::FakeAudioDevice>(platform::FakeAudioDevice::Options{.postsCloseNotice = false});
  MusicPlayer player(device);
  ASSERT_TRUE(player.start(dir_ / "music.ogg"));
  ASSERT_TRUE(player.resume());

  // Stop closes the device but reports failure after waiting only 50 ms, leaving the phase short
  // of Ended.
  EXPECT_FALSE(player.stop(50ms));
  EXPECT_TRUE(device->wasClosed());
  EXPECT_NE(player.phase(), MusicPlayer::Phase::Ended);

  // The late notice lets the thread end, so a second stop now succeeds.
  device->deliverCloseNotice();
  EXPECT_TRUE(player.stop(kPatience));
  EXPECT_EQ(player.phase(), MusicPlayer::Phase::Ended);
}

TEST(MusicPlayer, StartsOnlyOnce) {
  const auto dir = freshDirectory("once");
  testing::writeFile(dir / "music.ogg", toneOgg(10000, 2, 44100));
  auto device = std::make_shared<platform::FakeAudioDevice>();
  MusicPlayer player(device);
  ASSERT_TRUE(player.start(dir / "music.ogg"));
  // A second start on a running player is refused; stop still ends the first.
  EXPECT_FALSE(player.start(dir / "music.ogg"));
  EXPECT_TRUE(player.stop());
}

TEST(ShowClock, ConvertsFramesToBeatsAt167BeatsPerMinute) {
  struct Row {
    uint32_t frames;
    float beats;
  };
  // Expected values divide in double by 15844.3125 frames per beat, then round to float. Beat 100
  // falls at 1584431.25 frames, so 1584431 is just under it and 1584432 just over. 16777217 is not
  // representable in float and rounds to 16777216, and 0xffffffff rounds to 2^32.
  const Row rows[] = {
      {0, 0.0f},
      {15844, static_cast<float>(15844.0 / 15844.3125)},
      {1584431, static_cast<float>(1584431.0 / 15844.3125)},  // just short of beat 100
      {1584432, static_cast<float>(1584432.0 / 15844.3125)},  // beat 100 reached
      // Above 2^24 the frame count is rounded to single precision first.
      {16777217u, static_cast<float>(16777216.0 / 15844.3125)},
      {0xffffffffu, static_cast<float>(4294967296.0 / 15844.3125)},
  };
  for (const Row& row : rows) EXPECT_EQ(showClock(row.frames), row.beats) << row.frames;
  EXPECT_LT(showClock(1584431), 100.0f);
  EXPECT_GE(showClock(1584432), 100.0f);
}

}  // namespace
}  // namespace audio
