// The show's own pictures through show-capture: a few beats, each captured
// twice, and a short video with its music. Every run starts the whole show
// (all programs, captions and warm-up), so these are end-to-end tests.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/CaptureRun.h"

namespace {

using namespace capturetest;

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::array<uint8_t, 3>> pixels;
};

Picture load(const std::filesystem::path& path) {
  Picture picture;
  int channels = 0;
  unsigned char* data = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3);
  if (data == nullptr) return picture;
  const size_t count = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
  picture.pixels.resize(count);
  for (size_t i = 0; i < count; ++i) picture.pixels[i] = {data[3 * i], data[3 * i + 1], data[3 * i + 2]};
  stbi_image_free(data);
  return picture;
}

TEST(CaptureShow, BeatsAreRealPicturesAndTheSameEachTime) {
  // Beat 100 is the end marker: the show has ended there, and the tool must
  // not end with it.
  const std::string beats = "--beat 6 --beat 40 --beat 90 --beat 100";
  const auto first = scratch("first");
  const auto second = scratch("second");
  ASSERT_EQ(capture(beats + " --out " + first.string()).status, 0);
  ASSERT_EQ(capture(beats + " --out " + second.string()).status, 0);
  for (const char* name : {"beat-6.png", "beat-40.png", "beat-90.png"}) {
    const std::string bytes = slurp(first / name);
    EXPECT_EQ(bytes, slurp(second / name)) << name << " differs between two captures";
    const Picture picture = load(first / name);
    ASSERT_EQ(picture.width, 1280) << name;
    ASSERT_EQ(picture.height, 720) << name;
    size_t distinct = 0, yellow = 0, blue = 0;
    for (const auto& p : picture.pixels) {
      distinct += p != picture.pixels.front();
      // NaNs become opaque yellow in the caption programs; (1, 1, 0) and
      // (0, 0, 1) are also the clears of the world and of the screen, which
      // show through where a pass drew nothing.
      yellow += p[0] == 255 && p[1] == 255 && p[2] == 0;
      blue += p[0] == 0 && p[1] == 0 && p[2] == 255;
    }
    EXPECT_GT(distinct, picture.pixels.size() / 200) << name << " is (nearly) uniform";
    EXPECT_LT(yellow, 16u) << name << " has NaN-yellow pixels";
    EXPECT_LT(blue, 16u) << name << " has guard-blue pixels";
  }
  const Picture ended = load(first / "beat-100.png");
  ASSERT_EQ(ended.pixels.size(), 1280u * 720u);
  for (const auto& p : ended.pixels) ASSERT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0) << "black once the show ends";
}

std::string probe(const std::string& entries, const std::filesystem::path& video) {
  const auto out = scratch("probe.txt");
  const std::string command = "ffprobe -v error -count_frames -show_entries " + entries +
                              " -of default=noprint_wrappers=1 " + video.string() + " >" + out.string();
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return slurp(out);
}

TEST(CaptureShow, AShortVideoHasItsFramesSizeAndMusic) {
  const auto video = scratch("short.mp4");
  // Beats 10 to 10.2 at 30 frames a second (0.0928 beats a frame): frames
  // 108 and 109, at beats 10.02 and 10.11.
  const ToolRun run = capture("--video " + video.string() + " --from 10 --to 10.2");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::string stream = probe("stream=codec_type,width,height,nb_read_frames", video);
  EXPECT_NE(stream.find("codec_type=video\nwidth=1280\nheight=720\nnb_read_frames=2\n"), std::string::npos)
      << stream;
  EXPECT_NE(stream.find("codec_type=audio"), std::string::npos) << stream;
  EXPECT_FALSE(std::filesystem::exists(scratch(".short.partial.mp4")));
}

}  // namespace
