// The loading screen: which cells each picture lights, where the title
// stands, the frames a start-up presents, and Escape during loading.
#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/Loading.h"
#include "platform/GlEntryPoints.h"
#include "platform/Window.h"
#include "tests/support/GlTest.h"
#include "text/OutlineFont.h"

namespace {

using testsupport::GlTest;
using testsupport::Rgba;

constexpr int kWidth = platform::kScreenWidth;
constexpr int kHeight = platform::kScreenHeight;

// The screen's picture, rows top to bottom as the loading screen counts them.
std::vector<Rgba> readScreen() {
  // glReadPixels fills rows from the bottom. The loop moves stored row kHeight - 1 - y to row y,
  // so index y * kWidth + x counts from the top as the loading screen does.
  std::vector<Rgba> bottomUp(static_cast<size_t>(kWidth * kHeight));
  gl::BindFramebuffer(GL_FRAMEBUFFER, platform::screenFramebuffer());
  // A float RGBA pixel is 16 bytes, so every row is already a multiple of 4 bytes and has no
  // padding.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_FLOAT, bottomUp.data());
  std::vector<Rgba> topDown(bottomUp.size());
  for (int y = 0; y < kHeight; ++y) {
    std::copy_n(bottomUp.begin() + (kHeight - 1 - y) * kWidth, kWidth, topDown.begin() + y * kWidth);
  }
  return topDown;
}

// Whether cell i shows lit: the middle of its visible left half, on the bar's centre line.
bool cellLit(const std::vector<Rgba>& screen, int i) {
  // Row 356 with cells 7 pixels apart: cell 0 is sampled at x 247 and cell 10 at x 317. A red
  // value above 0.5 counts as lit.
  return screen[static_cast<size_t>(356 * kWidth + 247 + 7 * i)].r > 0.5f;
}

class LoadingScreenTest : public GlTest {
 protected:
  static void SetUpTestSuite() {
    GlTest::SetUpTestSuite();
    // One font set is built after GlTest's suite set-up and shared by every test in the suite;
    // TearDownTestSuite deletes it.
    fonts_ = new text::CaptionFonts();
  }
  static void TearDownTestSuite() { delete fonts_; }
  static app::TitleFonts title() { return {&fonts_->arialFilled, &fonts_->arialLines}; }
  static text::CaptionFonts* fonts_;
};
text::CaptionFonts* LoadingScreenTest::fonts_ = nullptr;

TEST_F(LoadingScreenTest, PictureKLightsTheCellsUpToKOf43) {
  for (const int k : {0, 1, 21, 42, 43}) {
    // Progress is k / 43, so picture 43 is progress 1.
    app::drawLoadingScreen(static_cast<float>(k) / 43.0f, title());
    const std::vector<Rgba> screen = readScreen();
    if (k == 0 || k == 21 || k == 43) {
      // writePng takes rows bottom-up, so the top-down copy is flipped back before it is written.
      std::vector<Rgba> bottomUp(screen.size());
      for (int y = 0; y < kHeight; ++y) {
        std::copy_n(screen.begin() + y * kWidth, kWidth, bottomUp.begin() + (kHeight - 1 - y) * kWidth);
      }
      testsupport::writePng("loading-" + std::to_string(k) + ".png", kWidth, kHeight, bottomUp);
    }
    for (int i = 0; i < app::kLoadingCells; ++i) {
      // A cell is lit when i * 43 <= k * 115. For example, k = 1 lights cells 0 to 2, since 2 * 43
      // = 86 <= 115 but 3 * 43 = 129 is not, and k = 0 lights cell 0 alone.
      EXPECT_EQ(cellLit(screen, i), i * 43 <= k * 115) << "picture " << k << " cell " << i;
    }
  }
}

TEST_F(LoadingScreenTest, TitleWordsStartAtX250OneEmApart) {
  app::drawLoadingScreen(0.5f, title());
  const std::vector<Rgba> screen = readScreen();
  // Scans the columns from the left and, in each column, the rows top to bottom - 1. It returns
  // the first x whose red is above 0.5, or -1 when there is no ink.
  const auto leftmostInk = [&](int top, int bottom) {
    for (int x = 0; x < kWidth; ++x) {
      for (int y = top; y < bottom; ++y) {
        if (screen[static_cast<size_t>(y * kWidth + x)].r > 0.5f) return x;
      }
    }
    return -1;
  };
  const text::OutlineFont& font = fonts_->arialFilled;
  // Between cap height and baseline of each word: y 330 and 482.
  const struct {
    int baseline;
    unsigned char first;
  } words[] = {{330, 'O'}, {482, 'P'}};
  for (const auto& word : words) {
    // 152 is the gap between the two baselines, 482 - 330, so each word should start at x 250 plus
    // its first glyph's originX scaled by that em, within 1.5 pixels.
    const float expected = 250.0f + font.metrics(word.first).originX * 152.0f;
    EXPECT_NEAR(static_cast<float>(leftmostInk(word.baseline - 100, word.baseline)), expected, 1.5f)
        << "word starting with " << word.first;
  }
}

TEST_F(LoadingScreenTest, StartUpPresentsABlackFramePicturesThenEightBlackFrames) {
  // Each present: cell 0 and the last cell lit or not.
  std::vector<std::pair<bool, bool>> presented;
  // The presenter reads the screen at every present and records whether cell 0 and the last cell
  // are lit.
  app::LoadingScreen loading([&] {
    const std::vector<Rgba> screen = readScreen();
    presented.emplace_back(cellLit(screen, 0), cellLit(screen, app::kLoadingCells - 1));
  });
  loading.begin(3);
  loading.fontsReady(title());
  for (int step = 0; step < 3; ++step) loading.progressFrame();
  // Twelve presents in all. Only the picture at progress 1 lights the last cell, and the frames
  // before and after the pictures show neither cell.
  const std::vector<std::pair<bool, bool>> expected = {
      {false, false},                                            // first black frame
      {true, false},  {true, false},  {true, true},              // progress 0, 0.5, 1
      {false, false}, {false, false}, {false, false}, {false, false},
      {false, false}, {false, false}, {false, false}, {false, false},  // eight black frames
  };
  EXPECT_EQ(presented, expected);
  // stepsDone counts the three progressFrame calls made after begin(3).
  EXPECT_EQ(loading.stepsDone(), 3u);
}

TEST_F(LoadingScreenTest, EscapeDuringLoadingEndsTheProcessWithZeroBeforeTheNextPicture) {
  // The threadsafe style re-runs the test binary for the child, so the child's Escape and exit do
  // not reach the parent process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Stderr must show a second present but neither a third nor the line after the calls, so the
  // call after the pushed Escape ends the process with status 0 before it presents again.
  EXPECT_EXIT(
      {
        int presents = 0;
        app::LoadingScreen loading([&] { std::fprintf(stderr, "present %d\n", ++presents); });
        loading.begin(44);
        loading.progressFrame();
        SDL_Event escape{};
        escape.type = SDL_KEYDOWN;
        escape.key.keysym.sym = SDLK_ESCAPE;
        SDL_PushEvent(&escape);
        loading.progressFrame();
        std::fprintf(stderr, "still running\n");
      },
      testing::ExitedWithCode(0),
      testing::AllOf(testing::HasSubstr("present 2"), testing::Not(testing::HasSubstr("present 3")),
                     testing::Not(testing::HasSubstr("still running"))));
}

}  // namespace
