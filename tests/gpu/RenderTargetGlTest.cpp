// Render targets: nesting, mip-level selection, resizing, creation and the
// fatal failures to allocate.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <regex>
#include <string>

#include "gpu/Failures.h"
#include "gpu/PassNode.h"
#include "gpu/RenderTarget.h"
#include "platform/GlEntryPoints.h"
#include "platform/Window.h"
#include "tests/gpu/TestShaders.h"
#include "tests/support/GlTest.h"

namespace {

using testsupport::GlTest;
using testsupport::Rgba;

struct Viewport {
  GLint x, y, width, height;
  bool operator==(const Viewport&) const = default;
};

Viewport currentViewport() {
  Viewport v{};
  glGetIntegerv(GL_VIEWPORT, &v.x);
  return v;
}

// The draw binding only; the tests compare it with a target's framebuffer or the screen's.
GLuint drawFramebuffer() {
  GLint name = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &name);
  return static_cast<GLuint>(name);
}

// Clears colour only, with alpha fixed at 1.
void clearTo(float r, float g, float b) {
  glClearColor(r, g, b, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}

class RenderTargetTest : public GlTest {};

// Targets nest like a stack. Ending the inner one brings back the outer's framebuffer and
// viewport, and ending the outer one brings back the screen and the 10, 20, 300 x 200 viewport set
// before.
TEST_F(RenderTargetTest, InnerTargetRestoresOuterAndOuterRestoresScreen) {
  glViewport(10, 20, 300, 200);
  // The last argument chooses the format: true gives GL_RGBA16F and false gives GL_RGBA8, as the
  // creation test checks.
  auto outer = gpu::createRenderTarget(64, 32, 1, true);
  // Two colour textures; the inner clear reaches texture 1, which is read below.
  auto inner = gpu::createRenderTarget(16, 8, 2, false);

  outer->beginTarget();
  EXPECT_EQ(drawFramebuffer(), outer->framebuffer());
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, 64, 32}));
  inner->beginTarget();
  EXPECT_EQ(drawFramebuffer(), inner->framebuffer());
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, 16, 8}));
  clearTo(0.0f, 0.0f, 1.0f);
  inner->endTarget();
  EXPECT_EQ(drawFramebuffer(), outer->framebuffer());
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, 64, 32}));
  // What is drawn now lands in the outer target.
  clearTo(0.0f, 1.0f, 0.0f);
  outer->endTarget();
  EXPECT_EQ(drawFramebuffer(), platform::screenFramebuffer());
  EXPECT_EQ(currentViewport(), (Viewport{10, 20, 300, 200}));

  // Texel (63, 31) is the outer target's far corner. It is green from the clear made after the
  // inner target ended, with no blue from the inner clear.
  const Rgba outerPixel = testsupport::texel(outer->colourTexture(0), 0, 63, 31);
  EXPECT_EQ(outerPixel.g, 1.0f);
  EXPECT_EQ(outerPixel.b, 0.0f);
  const Rgba innerPixel = testsupport::texel(inner->colourTexture(1), 0, 0, 0);
  EXPECT_EQ(innerPixel.b, 1.0f);
  EXPECT_EQ(innerPixel.g, 0.0f);
}

// selectTargetLevel sets the viewport to the level's size, each side shifted right by the level:
// 640 >> 3 = 80, 360 >> 3 = 45 and 720 >> 5 = 22.
TEST_F(RenderTargetTest, SelectedLevelSetsViewportAndPersistsToTheNextBegin) {
  const struct {
    int width, height, level;
    Viewport viewport;
  } cases[] = {
      {640, 360, 3, {0, 0, 80, 45}},
      {1280, 720, 5, {0, 0, 40, 22}},  // 720 / 32 truncates
      {1280, 720, 0, {0, 0, 1280, 720}},
  };
  for (const auto& c : cases) {
    auto target = gpu::createRenderTarget(c.width, c.height, 1, true);
    target->beginTarget();
    target->selectTargetLevel(c.level);
    EXPECT_EQ(currentViewport(), c.viewport) << c.width << " x " << c.height << " level " << c.level;
    target->endTarget();
    // Ending and beginning again keeps the selected level's viewport rather than the full size.
    target->beginTarget();
    EXPECT_EQ(currentViewport(), c.viewport) << "begun again at level " << c.level;
    target->endTarget();
  }
}

TEST_F(RenderTargetTest, LevelThreeDrawsIntoLevelThreeWhileSamplingSeesOnlyLevelTwo) {
  const shaders::StageSource vertex{"F", testsupport::showText("vertex/fullscreen.vert")};
  testsupport::TestProgramSet set(std::vector<testsupport::TestProgram>{{vertex.text, testshaders::text("lod0.frag")}});
  gpu::ProgramLibrary programs(set.programSet());
  EXPECT_TRUE(testsupport::built(programs.buildAllPrograms()));

  auto target = gpu::createRenderTarget(640, 360, 1, true);
  // Generating mipmaps gives the colour texture storage for every level before any level is
  // selected.
  glBindTexture(GL_TEXTURE_2D, target->colourTexture(0));
  gl::GenerateMipmap(GL_TEXTURE_2D);
  target->beginTarget();
  // Level L holds red = L / 10.
  for (int level = 0; level <= 4; ++level) {
    target->selectTargetLevel(level);
    clearTo(static_cast<float>(level) / 10.0f, 0.0f, 0.0f);
  }
  // Selecting level 3 to draw limits sampling of the same texture to level 2 through base and max
  // level, so the draw never reads the level it writes.
  target->selectTargetLevel(3);
  GLint base = -1, max = -1;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, &base);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &max);
  EXPECT_EQ(base, 2);
  EXPECT_EQ(max, 2);
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, 80, 45}));
  // lod0.frag is index 0 of this one-program set and draws over the whole level 3 viewport.
  programs.useProgram(0);
  gpu::drawFullscreenRect();
  gl::UseProgram(0);

  // Going back to level 0 restores the full level range and trilinear minification.
  target->selectTargetLevel(0);
  GLint minFilter = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, &base);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &max);
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  EXPECT_EQ(base, 0);
  EXPECT_EQ(max, 8);
  EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, 640, 360}));
  target->endTarget();
  // Stops before reading back if any GL call above failed.
  ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // Level 3 now holds level 2's red plus the shader's blue, everywhere.
  int width = 0, height = 0;
  // 80 x 45 confirms level 3's size: 640 and 360, each shifted right by 3.
  const auto level3 = testsupport::readTexture(target->colourTexture(0), 3, &width, &height);
  ASSERT_EQ(width, 80);
  ASSERT_EQ(height, 45);
  // The first, last and middle texels stand for the whole level.
  for (const Rgba& p : {level3.front(), level3.back(), level3[level3.size() / 2]}) {
    EXPECT_NEAR(p.r, 0.2f, 1e-3f);
    EXPECT_EQ(p.b, 0.5f);
  }
  // The sampled level was left alone.
  const Rgba level2 = testsupport::texel(target->colourTexture(0), 2, 5, 5);
  EXPECT_NEAR(level2.r, 0.2f, 1e-3f);
  EXPECT_EQ(level2.b, 0.0f);
}

// Resizing to the current size keeps the texel content. A different size re-specifies the textures
// and gives a new viewport at the next begin.
TEST_F(RenderTargetTest, ResizeToTheSameSizeKeepsTheContent) {
  auto target = gpu::createRenderTarget(32, 16, 2, true);
  target->beginTarget();
  clearTo(1.0f, 0.5f, 0.25f);
  target->endTarget();

  target->resizeTarget(32, 16);
  for (int i = 0; i < 2; ++i) {
    const Rgba p = testsupport::texel(target->colourTexture(i), 0, 31, 15);
    EXPECT_EQ(p.r, 1.0f) << "texture " << i << " was re-specified";
    EXPECT_EQ(p.g, 0.5f);
  }

  target->resizeTarget(20, 10);
  EXPECT_EQ(target->width(), 20);
  EXPECT_EQ(target->height(), 10);
  for (int i = 0; i < 2; ++i) {
    int width = 0, height = 0;
    testsupport::readTexture(target->colourTexture(i), 0, &width, &height);
    EXPECT_EQ(width, 20);
    EXPECT_EQ(height, 10);
  }
  target->beginTarget();
  EXPECT_EQ(currentViewport(), (Viewport{0, 0, 20, 10}));
  target->endTarget();
}

// Creating a target while another is begun leaves the screen framebuffer bound, not the outer one,
// so code that creates a target mid-target must begin the outer one again to draw there.
TEST_F(RenderTargetTest, CreationLeavesTheScreenFramebufferBoundAndTheFormatAsAsked) {
  auto outer = gpu::createRenderTarget(8, 8, 1, true);
  outer->beginTarget();
  auto made = gpu::createRenderTarget(8, 8, 3, false);
  EXPECT_EQ(drawFramebuffer(), platform::screenFramebuffer());
  outer->endTarget();

  GLint format = 0;
  glBindTexture(GL_TEXTURE_2D, made->colourTexture(2));
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  EXPECT_EQ(format, GL_RGBA8);
  glBindTexture(GL_TEXTURE_2D, outer->colourTexture(0));
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  EXPECT_EQ(format, GL_RGBA16F);
  GLint wrap = 0;
  // Only the S wrap mode is read, on the half-float target.
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
  EXPECT_EQ(wrap, GL_MIRRORED_REPEAT);
  glBindTexture(GL_TEXTURE_2D, 0);
}

// A target that cannot be made is made inside a node's constructor or
// resized as a frame begins: its failure waits for gpu::takeFailure, which the
// program running the show calls before anything is presented.
TEST_F(RenderTargetTest, AnIncompleteFramebufferIsAKeptFailureWithItsSize) {
  // No failure may be pending before this test, or the failure taken below could be an older one.
  ASSERT_FALSE(gpu::takeFailure());
  // A 0 x 0 size makes the framebuffer incomplete, yet creation still returns a target.
  const auto target = gpu::createRenderTarget(0, 0, 1, true);
  const std::optional<platform::Error> failure = gpu::takeFailure();
  ASSERT_TRUE(failure);
  EXPECT_TRUE(std::regex_search(
      failure->what,
      std::regex("^a 0 x 0 render target with 1 colour textures is incomplete \\(format GL_RGBA16F, status 0x")))
      << failure->what;
  EXPECT_FALSE(gpu::takeFailure()) << "taken once";
}

// Counts of 0 and 17 each leave a failure and a target with no colour textures.
TEST_F(RenderTargetTest, AColourCountOutsideOneToSixteenIsAKeptFailureAndATargetWithoutTextures) {
  for (int count : {0, 17}) {
    const auto target = gpu::createRenderTarget(8, 8, count, true);
    const std::optional<platform::Error> failure = gpu::takeFailure();
    ASSERT_TRUE(failure) << count;
    EXPECT_EQ(failure->what, "a render target needs 1 to 16 colour textures, not " + std::to_string(count));
    EXPECT_EQ(target->colourCount(), 0);
    EXPECT_EQ(target->colourTexture(16), 0u) << "no texture beyond the array";
  }
}

// Sizes beyond GL_MAX_TEXTURE_SIZE, made or resized to: the texture gets no
// storage (GL_INVALID_VALUE). The first failure is the one kept.
TEST_F(RenderTargetTest, ATextureThatCannotBeAllocatedIsAKeptFailureWithTheTargetsSizeAndFormat) {
  // One past the largest supported side makes allocation fail in every case.
  GLint largest = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  const int over = largest + 1;
  const std::string n = std::to_string(over);
  const struct {
    const char* what;
    // Each case's maker captures `over` by reference and runs inside the loop below.
    std::function<void()> make;
    std::string line;
  } cases[] = {
      {"too wide", [&] { gpu::createRenderTarget(over, 8, 1, true); },
       "a " + n + " x 8 render target with 1 colour textures cannot be allocated (format GL_RGBA16F"},
      {"too high, 8-bit", [&] { gpu::createRenderTarget(8, over, 3, false); },
       "a 8 x " + n + " render target with 3 colour textures cannot be allocated (format GL_RGBA8"},
      {"resized beyond", [&] { gpu::createRenderTarget(8, 8, 2, true)->resizeTarget(over, over); },
       "a " + n + " x " + n + " render target with 2 colour textures cannot be allocated (format GL_RGBA16F"},
  };
  for (const auto& c : cases) {
    c.make();
    const std::optional<platform::Error> failure = gpu::takeFailure();
    ASSERT_TRUE(failure) << c.what;
    // The kept message is the case's prefix, then the GL error code, then a closing parenthesis.
    EXPECT_EQ(failure->what, c.line + ", GL error 0x501)") << c.what;
  }
}

}  // namespace
