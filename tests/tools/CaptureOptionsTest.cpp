// The command line of show-capture: what it accepts and what it turns away.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "audio/MusicPlayer.h"
#include "tools/capture/FrameTimes.h"
#include "tools/capture/Options.h"
#include "tools/capture/Sheet.h"

namespace {

// Forwards to the parser; a rejected argument list gives no options and leaves the reason in
// `error`.
std::optional<capture::Options> parse(std::vector<std::string_view> args, std::string& error) {
  return capture::parseOptions(args, error);
}

// Each case must be turned away with a non-empty error that fits on one line, so the tool's
// message never spans lines.
TEST(CaptureOptions, TurnsAwayBadArgumentsWithOneLine) {
  const std::vector<std::vector<std::string_view>> cases = {
      {"--beat", "10"},                          // no output
      {"--out", "f.png"},                        // no beat
      {"--beat", "ten", "--out", "f.png"},
      {"--beat", "nan", "--out", "f.png"},
      {"--beat"},
      {"--beats", "0:10", "--out", "d"},
      {"--beats", "0:10:0", "--out", "d"},
      {"--beats", "10:0:1", "--out", "d"},
      {"--beats", "0:10:1:2", "--out", "d"},
      {"--beat", "1", "--out", "f.png", "--buffer", "depth"},
      {"--beat", "1", "--out", "f.png", "--set", "fov"},
      {"--beat", "1", "--out", "f.png", "--set", "=1"},
      {"--beat", "1", "--out", "f.png", "--set", "fov=1,x"},
      {"--beat", "1", "--out", "f.png", "--frobnicate"},
      {"--beat", "1", "--out", "f.png", "--size", "0x180"},
      {"--beat", "1", "--out", "f.png", "--size", "320"},
      {"--video", "v.mp4", "--size", "321x180"},  // H.264 in 4:2:0 needs even sizes
  };
  for (const auto& args : cases) {
    std::string error;
    // The first argument is streamed so a failing case can be told apart.
    EXPECT_FALSE(parse(args, error).has_value()) << args.front();
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(CaptureOptions, ReadsBeatsOverridesAndBuffers) {
  std::string error;
  // The single --beat comes first, then the range 0:1:0.1 expands to 0, 0.1, …, 1, giving 1 + 11 =
  // 12 beats.
  const auto options = parse({"--beat", "10", "--beats", "0:1:0.1", "--out", "dir", "--set", "camPos=1,2,3",
                              "--buffer", "world", "--profile"},
                             error);
  ASSERT_TRUE(options.has_value()) << error;
  ASSERT_EQ(options->beats.size(), 12u) << "10, then 0 to 1 in eleven steps without drifting past 1";
  EXPECT_EQ(options->beats.front(), 10.0f);
  EXPECT_FLOAT_EQ(options->beats.back(), 1.0f);
  ASSERT_EQ(options->overrides.size(), 1u);
  EXPECT_EQ(options->overrides[0].name, "camPos");
  EXPECT_EQ(options->overrides[0].values, (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(options->buffer, capture::Options::Buffer::World);
  EXPECT_TRUE(options->profile);

  // The second and third checks reuse `error` and dereference without checking, so each must
  // parse.
  EXPECT_EQ(options->size, (platform::PictureSize{1280, 720})) << "the show's size unless asked";
  EXPECT_EQ(parse({"--sheet", "s.png", "--beats", "0:8:4", "--size", "320x180"}, error)->size,
            (platform::PictureSize{320, 180}));
  // 0:100:4 gives 0, 4, 8, …, 100, which is 100 / 4 + 1 = 26 beats with both ends included.
  EXPECT_EQ(parse({"--beats", "0:100:4", "--out", "d"}, error)->beats.size(), 26u);
  EXPECT_TRUE(parse({"--graphs"}, error)->graphs) << "needs no beat";
}

// Every option that takes a value applies it to its own field. Given a value
// --buffer would take, no other option may set the buffer: an option known to
// take a value but given no parsing of its own used to be read as --buffer.
TEST(CaptureOptions, EachOptionAppliesItsOwnValue) {
  // Each option that takes a value gets "world", a value --buffer would accept. That shows whether
  // the value reaches its own field or lands on the buffer.
  for (const capture::OptionRow& row : capture::optionTable()) {
    if (!row.takesValue) continue;
    std::string error;
    const auto options = parse({"--beat", "1", "--out", "f.png", row.name, "world"}, error);
    if (row.name == "--buffer") {
      ASSERT_TRUE(options.has_value()) << error;
      EXPECT_EQ(options->buffer, capture::Options::Buffer::World);
      continue;
    }
    // A non-buffer option may accept "world" or reject it. If it accepts it, the buffer must keep
    // its Screen default. If it rejects it, the message must not speak of --buffer.
    if (options) {
      EXPECT_EQ(options->buffer, capture::Options::Buffer::Screen) << row.name;
    } else {
      EXPECT_EQ(error.find("--buffer"), std::string::npos) << row.name << ": " << error;
    }
  }
}

// --help names exactly the options the parser knows (short aliases aside).
TEST(CaptureOptions, HelpAndParserKnowTheSameOptions) {
  const std::string usage = capture::kUsage;
  std::vector<std::string> parsed;
  for (const capture::OptionRow& row : capture::optionTable()) {
    // Only long names are compared, because short aliases do not appear as "--" text in the usage.
    if (row.name.substr(0, 2) == "--") parsed.emplace_back(row.name);
  }
  std::vector<std::string> documented;
  // Each "--" in the usage starts a name that runs to the first character that is not a lowercase
  // letter. Repeats are kept once, so an option named twice in the help counts once.
  for (size_t at = usage.find("--"); at != std::string::npos; at = usage.find("--", at + 2)) {
    const size_t end = usage.find_first_not_of("abcdefghijklmnopqrstuvwxyz", at + 2);
    const std::string name = usage.substr(at, end - at);
    if (std::find(documented.begin(), documented.end(), name) == documented.end()) documented.push_back(name);
  }
  std::sort(parsed.begin(), parsed.end());
  std::sort(documented.begin(), documented.end());
  EXPECT_EQ(parsed, documented);
}

TEST(CaptureOptions, NamesBeatFilesByTheShortestExactText) {
  EXPECT_EQ(capture::beatFileName(10.0f, ".png"), "beat-10.png");
  EXPECT_EQ(capture::beatFileName(12.5f, ".pfm"), "beat-12.5.pfm");
  EXPECT_EQ(capture::beatFileName(0.1f, ".png"), "beat-0.1.png");
  // The float sum must be named by its shortest decimal form, "0.3", not by a longer expansion of
  // its binary value.
  EXPECT_EQ(capture::beatFileName(0.1f + 0.2f, ".png"), "beat-0.3.png");
}

}  // namespace

namespace {

TEST(CaptureVideoFrames, FrameNIsShownAtTheMusicClockOfSecondNOverFps) {
  // At 30 frames a second one frame is 1470 sample frames of the music.
  for (int64_t n : {0, 1, 29, 30, 1077, 1078}) {
    // 1470 sample frames per video frame means 44100 per second at 30 fps, so frame n is compared
    // with the music clock at n × 1470 samples.
    EXPECT_EQ(capture::videoFrameBeat(n, 30), audio::showClock(static_cast<uint32_t>(n * 1470))) << n;
    // 167 / 60 beats per second: frame 30 is 1 s, which is about 2.7833 beats.
    EXPECT_NEAR(capture::videoFrameBeat(n, 30), static_cast<double>(n) / 30.0 * 167.0 / 60.0, 1e-4) << n;
  }
  // 7 frames at 24 fps are 7 / 24 s × 44100 = 12862.5 samples. The clock must round that to 12863.
  EXPECT_EQ(capture::videoFrameBeat(7, 24), audio::showClock(12863)) << "12862.5 rounds up";
}

TEST(CaptureVideoFrames, SpanHoldsExactlyTheFramesInsideFromTo) {
  const struct {
    float from, to;
    int fps;
  } cases[] = {{0, 100, 30}, {10, 10.2f, 30}, {33.3f, 40, 24}, {0, 0.01f, 60}};
  for (const auto& c : cases) {
    const capture::FrameSpan span = capture::videoFrames(c.from, c.to, c.fps);
    ASSERT_GT(span.count, 0);
    EXPECT_GE(capture::videoFrameBeat(span.first, c.fps), c.from);
    if (span.first > 0) {
      EXPECT_LT(capture::videoFrameBeat(span.first - 1, c.fps), c.from);
    }
    // The span is half-open. Its last frame falls before `to`, and the frame after it falls at or
    // past `to`.
    EXPECT_LT(capture::videoFrameBeat(span.first + span.count - 1, c.fps), c.to);
    EXPECT_GE(capture::videoFrameBeat(span.first + span.count, c.fps), c.to);
  }
  // 100 beats ÷ (167 / 60) ≈ 35.93 s, and × 30 that is ≈ 1077.8. So frames 0 through 1077 lie
  // inside, which is 1078 frames.
  EXPECT_EQ(capture::videoFrames(0, 100, 30).count, 1078) << "100 beats are 35.93 s";
}

TEST(CaptureSheet, ShrinksEachFrameIntoItsCellUnderItsLabel) {
  // Three frames, two to a row, in 16 × 9 cells. Each cell adds 4 pixels of margin, and 4 more
  // close each side, so the width is 2 × 20 + 4 = 44.
  capture::ContactSheet sheet(3, 2, 16, 9);
  // Frame 1: a red bottom half and a blue top half (rows bottom to top).
  std::vector<uint8_t> frame(64 * 36 * 4, 255);
  for (int y = 0; y < 36; ++y) {
    for (int x = 0; x < 64; ++x) {
      uint8_t* p = frame.data() + (y * 64 + x) * 4;
      p[0] = y < 18 ? 200 : 0;
      p[1] = 0;
      p[2] = y < 18 ? 0 : 200;
    }
  }
  // Index 1 is the second cell of the first row, which starts at x = 4 + 20 = 24. The four-byte
  // RGBA input comes out as three-byte RGB pixels.
  sheet.place(1, frame, 64, 36, "");
  EXPECT_EQ(sheet.width(), 2 * (16 + 4) + 4);
  EXPECT_EQ(sheet.height(), 2 * (9 + 4) + 4) << "three cells make two rows";
  const auto pixel = [&](int x, int y) {
    const uint8_t* p = sheet.pixels().data() + (y * sheet.width() + x) * 3;
    return std::vector<int>{p[0], p[1], p[2]};
  };
  const int left = 4 + 20;
  // Rows are stored bottom to top, so the blue rows stored last must appear at the top of the
  // cell. The sheet flips the frame vertically.
  EXPECT_EQ(pixel(left + 8, 4 + 1), (std::vector<int>{0, 0, 200})) << "top of the cell shows the top of the frame";
  EXPECT_EQ(pixel(left + 8, 4 + 8), (std::vector<int>{200, 0, 0}));

  // A frame smaller than its cell (a render size below 320 x 180) fills it
  // without gaps: every row and column of the cell repeats one of the frame.
  capture::ContactSheet enlarged(1, 1, 16, 9);
  // A 5 × 3 frame is stretched into a 16 × 9 cell, so each of its pixels covers several cell
  // pixels.
  enlarged.place(0, std::vector<uint8_t>(5 * 3 * 4, 90), 5, 3, "");
  for (int y = 4; y < 4 + 9; ++y) {
    for (int x = 8; x < 4 + 16; ++x) {  // right of the (empty) label's box
      const uint8_t* p = enlarged.pixels().data() + (y * enlarged.width() + x) * 3;
      ASSERT_EQ(p[0], 90) << x << ", " << y;
    }
  }

  capture::ContactSheet labelled(1, 1, 64, 36);
  labelled.place(0, std::vector<uint8_t>(64 * 36 * 4, 0), 64, 36, "beat 1");
  int white = 0;
  // The frame is all black, so pixels whose red channel is 255 come from drawing on the sheet,
  // such as the label.
  for (size_t i = 0; i < labelled.pixels().size(); i += 3) white += labelled.pixels()[i] == 255;
  EXPECT_GT(white, 20) << "the label is drawn";
}

}  // namespace
