// The show's own pictures through show-capture: a few beats, each captured
// twice, the same beat at two sizes, and a short video with its music. Every
// run starts the whole show (all programs, captions and warm-up), so these
// are end-to-end tests; they render at the smallest sizes that still show
// what they check (1280 x 720 itself is checked where it is the point: the
// default picture's size here, the letterbox in tests/app).
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/tools/CaptureRun.h"

namespace {

using namespace capturetest;

// Bounds for one beat at 320 x 180 against the same beat at 640 x 360 halved.
constexpr double kMeanDifferenceBound = 6.0;
constexpr double kFarShareBound = 0.02;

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
  const std::string beats = "--size 320x180 --beat 6 --beat 40 --beat 90 --beat 100";
  const auto first = scratch("first");
  const auto second = scratch("second");
  ASSERT_EQ(capture(beats + " --out " + first.string()).status, 0);
  ASSERT_EQ(capture(beats + " --out " + second.string()).status, 0);
  for (const char* name : {"beat-6.png", "beat-40.png", "beat-90.png"}) {
    const std::string bytes = slurp(first / name);
    EXPECT_EQ(bytes, slurp(second / name)) << name << " differs between two captures";
    const Picture picture = load(first / name);
    ASSERT_EQ(picture.width, 320) << name;
    ASSERT_EQ(picture.height, 180) << name;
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
  ASSERT_EQ(ended.pixels.size(), 320u * 180u);
  for (const auto& p : ended.pixels) ASSERT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0) << "black once the show ends";
}

// Mean of each 2 x 2 block: the picture at half its size.
Picture halved(const Picture& picture) {
  Picture half;
  half.width = picture.width / 2;
  half.height = picture.height / 2;
  for (int y = 0; y < half.height; ++y) {
    for (int x = 0; x < half.width; ++x) {
      std::array<uint8_t, 3> mean{};
      for (size_t c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = 0; dy < 2; ++dy) {
          for (int dx = 0; dx < 2; ++dx) {
            sum += picture.pixels[static_cast<size_t>((2 * y + dy) * picture.width + 2 * x + dx)][c];
          }
        }
        mean[c] = static_cast<uint8_t>((sum + 2) / 4);
      }
      half.pixels.push_back(mean);
    }
  }
  return half;
}

// A smaller render size is the same frame at a lower resolution: the same
// objects, captions and colours in the same places. Edges, noise and the
// finest detail differ, so the bound is loose; a picture shifted, stretched,
// blurred over a different share of the screen or missing its caption is
// well outside it.
TEST(CaptureShow, ASmallerSizeShowsTheSameFrame) {
  const auto small = scratch("small.png");
  const auto large = scratch("large.png");
  ASSERT_EQ(capture("--size 320x180 --beat 40 --out " + small.string()).status, 0);
  ASSERT_EQ(capture("--size 640x360 --beat 40 --out " + large.string()).status, 0);
  const Picture a = load(small);
  const Picture b = halved(load(large));
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  double difference = 0.0;
  size_t far = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    int largest = 0;
    for (size_t c = 0; c < 3; ++c) {
      const int d = std::abs(static_cast<int>(a.pixels[i][c]) - static_cast<int>(b.pixels[i][c]));
      difference += d;
      largest = std::max(largest, d);
    }
    far += largest > 48;
  }
  const double mean = difference / static_cast<double>(3 * a.pixels.size());
  EXPECT_LT(mean, kMeanDifferenceBound) << "mean difference per channel, of 255";
  EXPECT_LT(static_cast<double>(far) / static_cast<double>(a.pixels.size()), kFarShareBound)
      << "share of pixels off by more than 48 in a channel";
}

// The picture's size when none is asked for: the loading picture needs no
// start-up.
TEST(CaptureShow, PicturesAre1280x720UnlessAskedOtherwise) {
  const auto path = scratch("loading.png");
  ASSERT_EQ(capture("--loading 21 --out " + path.string()).status, 0);
  const Picture picture = load(path);
  EXPECT_EQ(picture.width, 1280);
  EXPECT_EQ(picture.height, 720);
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
  const ToolRun run = capture("--size 320x180 --video " + video.string() + " --from 10 --to 10.2");
  ASSERT_EQ(run.status, 0) << run.stderrText;
  const std::string stream = probe("stream=codec_type,width,height,nb_read_frames", video);
  EXPECT_NE(stream.find("codec_type=video\nwidth=320\nheight=180\nnb_read_frames=2\n"), std::string::npos)
      << stream;
  EXPECT_NE(stream.find("codec_type=audio"), std::string::npos) << stream;
  EXPECT_FALSE(std::filesystem::exists(scratch(".short.partial.mp4")));
}

}  // namespace
