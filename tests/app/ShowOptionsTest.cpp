// The show's command line: the render size it takes and what it turns away.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/ShowOptions.h"

namespace {

// Only digits, a lower-case x, then digits are accepted, with both sides positive and within int.
// Signs, spaces, a capital X, fractions and extra parts are refused.
TEST(RenderSize, ReadsWidthByHeightAndTurnsAwayAnythingElse) {
  const struct {
    const char* text;
    int width;  // 0: turned away
    int height;
  } cases[] = {
      {"640x360", 640, 360},
      {"320x180", 320, 180},
      {"1x1", 1, 1},
      {"1000x250", 1000, 250},  // another aspect ratio is letterboxed, not refused
      {"0x360", 0, 0},
      {"640x0", 0, 0},
      {"-640x360", 0, 0},
      {"640x-360", 0, 0},
      {"+640x360", 0, 0},
      {"640", 0, 0},
      {"640x", 0, 0},
      {"x360", 0, 0},
      {"640X360", 0, 0},
      {"640x360x2", 0, 0},
      {"640.5x360", 0, 0},
      {" 640x360", 0, 0},
      {"abcxdef", 0, 0},
      {"99999999999x360", 0, 0},  // past int
      {"", 0, 0},
  };
  for (const auto& c : cases) {
    const std::optional<platform::PictureSize> size = app::parseRenderSize(c.text);
    // A width of 0 marks a case that must be refused; every other case must parse to exactly its
    // width and height.
    if (c.width == 0) {
      EXPECT_FALSE(size.has_value()) << "'" << c.text << "'";
      continue;
    }
    ASSERT_TRUE(size.has_value()) << c.text;
    EXPECT_EQ(size->width, c.width) << c.text;
    EXPECT_EQ(size->height, c.height) << c.text;
  }
}

TEST(ShowOptions, DefaultToFullscreenAt1280x720AndReadTheirFlags) {
  std::string error;
  // With no arguments the options are 1280 x 720, fullscreen and no help.
  const auto none = app::parseShowOptions({}, error);
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(none->size, (platform::PictureSize{1280, 720}));
  EXPECT_FALSE(none->windowed);
  EXPECT_FALSE(none->help);

  const auto both = app::parseShowOptions({"--windowed", "--size", "320x180"}, error);
  ASSERT_TRUE(both.has_value()) << error;
  EXPECT_EQ(both->size, (platform::PictureSize{320, 180}));
  EXPECT_TRUE(both->windowed);
  EXPECT_TRUE(app::parseShowOptions({"--help"}, error)->help);
}

TEST(ShowOptions, TurnAwayBadArgumentsWithOneLine) {
  // The cases are --size with no value, a zero size, a size that is not a number, an unknown flag,
  // and a bare size without --size.
  const std::vector<std::vector<std::string_view>> cases = {
      {"--size"}, {"--size", "0x0"}, {"--size", "big"}, {"--fullscreen"}, {"640x360"},
  };
  for (const auto& args : cases) {
    std::string error;
    // args.back() names the failing argument. Each refusal must also give a non-empty error on a
    // single line.
    EXPECT_FALSE(app::parseShowOptions(args, error).has_value()) << args.back();
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

}  // namespace
