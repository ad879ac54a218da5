/*
 * Draws the loading screen with fixed-function OpenGL and drives it from start-up reports.
 * drawLoadingScreen fits a 16:9 viewport into the picture and sets up a space 1280 units wide with
 * y down. It then draws the cell bar and, when both title fonts are set, the two title words.
 * LoadingScreen counts reports against the total given to begin, drains window events before each
 * picture, and opens and closes the run with black frames and one-second pauses.
 */
#include "app/Loading.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/Events.h"
#include "platform/GlEntryPoints.h"
#include "platform/Process.h"
#include "platform/Window.h"

namespace app {

namespace {

// Loading-screen space: 1280 units wide, y down.
constexpr float kUnitsWide = 1280.0f;
constexpr float kCellHalf = 7.0f;
constexpr float kFirstCellCentreX = 251.0f;
constexpr float kCellStep = 7.0f;
constexpr float kBarCentreY = 356.0f;
constexpr float kTitleX = 250.0f;
constexpr float kTitleBaseline = 330.0f;
constexpr float kTitleEm = 152.0f;
constexpr int kClosingBlackFrames = 8;

void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(1000)); }

// Half-width a, half-height b, centre (c, d), the left fraction e filled.
void drawQuad(float a, float b, float c, float d, float e) {
  glBegin(GL_QUADS);
  glVertex2f(c - a, d - b);
  glVertex2f(c - a + 2.0f * a * e, d - b);
  glVertex2f(c - a + 2.0f * a * e, d + b);
  glVertex2f(c - a, d + b);
  glEnd();
}

void drawTitleWord(const TitleFonts& title, const char* word) {
  // The smoothed outline under the filled glyphs gives them a soft edge.
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glEnable(GL_LINE_SMOOTH);
  text::drawText(*title.lines, word, false);
  glDisable(GL_BLEND);
  text::drawText(*title.filled, word, false);
}

void clearToBlack() {
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

}  // namespace

void drawLoadingScreen(float progress, const TitleFonts& title) {
  // The picture's largest 16:9 part, centred: at any render size the loading
  // screen looks as it does at 1280 x 720, with black bars where the aspect
  // ratio differs.
  const platform::PictureSize picture = platform::pictureSize();
  int width = picture.width;
  int height = picture.height;
  // A picture wider than 16:9 keeps its height, and any other keeps its width: 1920 x 1200 becomes
  // 1920 x 1080, centred with 60-pixel bars above and below.
  if (width * 9 > height * 16) {
    width = height * 16 / 9;
  } else {
    height = width * 9 / 16;
  }
  gl::UseProgram(0);
  gl::BindFramebuffer(GL_FRAMEBUFFER, platform::screenFramebuffer());
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  clearToBlack();
  glViewport((picture.width - width) / 2, (picture.height - height) / 2, width, height);
  gl::ActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glLineWidth(1.0f);
  // The bottom edge follows the viewport's aspect, about 720 units for the 16:9 viewport, so every
  // position below is in 1280 x 720 terms.
  glOrtho(0.0, kUnitsWide, static_cast<double>(height) / width * kUnitsWide, 0.0, 0.0, 1000.0);

  for (int i = 0; i < kLoadingCells; ++i) {
    // Cell 0 has t = 0 and is lit at any progress from 0 up; at progress 0.5, cells 0 to 57 are
    // lit (57/115 is about 0.496, 58/115 about 0.504).
    const float t = static_cast<float>(i) / static_cast<float>(kLoadingCells);
    // 3.1459 rather than pi: the grey peaks a little past the middle.
    const float g = 0.75f + 0.25f * std::sin(3.1459f * t);
    if (t > progress) {
      glColor3f(0.0f, 0.0f, 0.0f);
    } else {
      glColor3f(g, g, g);
    }
    // Cells are 14 units wide at a 7-unit step, so the 115 of them span x 244 to 1056 as one bar.
    drawQuad(kCellHalf, kCellHalf, kFirstCellCentreX + kCellStep * static_cast<float>(i), kBarCentreY, 1.0f);
  }

  if (title.filled != nullptr && title.lines != nullptr) {
    glColor3f(1.0f, 1.0f, 1.0f);
    glTranslatef(kTitleX, kTitleBaseline, 0.0f);
    // The negative y scale sets the glyphs upright in the y-down space, at 152 units per em from
    // the baseline at y 330.
    glScalef(kTitleEm, -kTitleEm, 1.0f);
    drawTitleWord(title, "Orvanteri");
    // In the flipped, scaled space, -1 moves the second word one em (152 units) down the screen.
    glTranslatef(0.0f, -1.0f, 0.0f);
    drawTitleWord(title, "Pulmo");
  }
  glPopMatrix();
}

LoadingScreen::LoadingScreen(std::function<void()> present)
    : present_(present ? std::move(present) : std::function<void()>(platform::presentFrame)) {}

float LoadingScreen::nextProgress() const {
  // The first report draws 0 and the report with steps_ = total - 1 draws 1: with 44 steps, the
  // tenth report draws 9/43.
  return static_cast<float>(steps_) / static_cast<float>(total_ - 1);
}

void LoadingScreen::blackFrame() {
  gl::BindFramebuffer(GL_FRAMEBUFFER, platform::screenFramebuffer());
  clearToBlack();
  present_();
}

void LoadingScreen::progressFrame() {
  if (firstFrame_) {
    firstFrame_ = false;
    blackFrame();
    pause();
  }
  // A quit already flagged ends the process before any waiting event is taken.
  if (platform::quitRequested()) platform::endProcess(0);
  for (;;) {
    const platform::TakenEvent taken = platform::takeOneEvent();
    if (taken == platform::TakenEvent::None) break;
    if (taken == platform::TakenEvent::Quit) platform::endProcess(0);
  }
  const float progress = nextProgress();
  ++steps_;
  drawLoadingScreen(progress, title_);
  present_();
  // Only the report that reaches the total exactly closes the screen; any report past it draws
  // without the closing frames.
  if (steps_ == total_) {
    pause();
    for (int i = 0; i < kClosingBlackFrames; ++i) blackFrame();
  }
}

}  // namespace app
