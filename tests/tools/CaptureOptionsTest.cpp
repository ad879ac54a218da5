// The command line of show-capture: what it accepts and what it turns away.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tools/capture/Options.h"

namespace {

std::optional<capture::Options> parse(std::vector<std::string_view> args, std::string& error) {
  return capture::parseOptions(args, error);
}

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
  };
  for (const auto& args : cases) {
    std::string error;
    EXPECT_FALSE(parse(args, error).has_value()) << args.front();
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST(CaptureOptions, ReadsBeatsOverridesAndBuffers) {
  std::string error;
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

  EXPECT_EQ(parse({"--beats", "0:100:4", "--out", "d"}, error)->beats.size(), 26u);
  EXPECT_TRUE(parse({"--graphs"}, error)->graphs) << "needs no beat";
}

TEST(CaptureOptions, NamesBeatFilesByTheShortestExactText) {
  EXPECT_EQ(capture::beatFileName(10.0f, ".png"), "beat-10.png");
  EXPECT_EQ(capture::beatFileName(12.5f, ".pfm"), "beat-12.5.pfm");
  EXPECT_EQ(capture::beatFileName(0.1f, ".png"), "beat-0.1.png");
  EXPECT_EQ(capture::beatFileName(0.1f + 0.2f, ".png"), "beat-0.3.png");
}

}  // namespace
