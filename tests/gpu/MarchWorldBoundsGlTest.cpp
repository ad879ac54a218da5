// The world's objects skip their full distance while a cheap bound shows
// they cannot be the closest. Such a bound must never exceed the object's
// distance, or a march step, a hit or a material would change: the world
// evaluated as the march passes do must equal the smallest distance of its
// objects measured each on its own, at points near and far from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "gpu/PassNode.h"
#include "gpu/ProgramLibrary.h"
#include "platform/GlEntryPoints.h"
#include "tests/gpu/ShaderCanvas.h"
#include "TestShaderUniforms.h"
#include "tests/gpu/TestShaders.h"
#include "tests/support/GlTest.h"

namespace {

namespace lib = testshaders::uniforms::lib_world_frag;

using testsupport::Rgba;
using Vec3 = std::array<float, 3>;

constexpr int kRowWidth = 64;
constexpr int kCaptionSize = 64;

struct World {
  const char* name;
  Vec3 wallOffset, wallHalfSize;
  float wallTurn;
  Vec3 shadePosition;
  float shadeHeight, shadeRadius, shadeConeHeight, shadeThickness;
  std::array<float, 2> shadeTurns;
  Vec3 letteringPosition, letteringHalfSize;
  float letteringTurn;
  Vec3 arrowPosition;
  std::array<float, 2> arrowTurns;
};

// The show's bucket scene, the same objects turned and moved into each
// other, crowded between walls close to the shade's cut, a narrow shade
// whose cone reaches far above its cut, and a tall thin shade with a
// lettering box standing on edge.
const World kWorlds[] = {
    {"show", {7, 0, 0}, {2, 4.5f, 1000}, 0, {1.8f, 1, 1.4f}, 1.2f, 1, 5, 0.04f, {0, 0}, {0, 3, 0}, {8, 8, 0.35f}, 0,
     {2, 2.5f, 1}, {0, 0}},
    {"turned", {3, 0, 0}, {1, 4, 1000}, 0.3f, {0.5f, 1, 0}, 1.2f, 1, 5, 0.04f, {0.7f, -1.9f}, {1, 2, 0},
     {4, 2, 0.5f}, 0.8f, {0, 1, 0.5f}, {2.1f, -0.6f}},
    {"crowded", {2.3f, 0, 0}, {1, 4, 1000}, 0.1f, {-0.6f, 0.4f, -0.6f}, 1.2f, 1, 5, 0.04f, {0.1f, 0.2f}, {0, 2.5f, 0},
     {3, 1, 0.3f}, 0.2f, {0.8f, 1.2f, 0.4f}, {0.3f, 0}},
    {"narrow", {1, 0, 0}, {0.5f, 4, 1000}, 0, {0, 0, 0}, 0.3f, 0.3f, 3, 0.001f, {0.2f, 0}, {0, 5, 0}, {1, 1, 1}, 0,
     {0, 4, 0}, {0, 0}},
    {"tall", {20, 0, 0}, {2, 4.5f, 1000}, -0.2f, {0, 0, 0}, 4, 0.5f, 2, 0.2f, {3.0f, 0.4f}, {0, 0, 0},
     {0.2f, 6, 3}, 1.4f, {0.5f, 0.5f, 0}, {-0.4f, 2.5f}},
};

class MarchWorldBoundsTest : public testsupport::GlTest {
 protected:
  static void SetUpTestSuite() {
    GlTest::SetUpTestSuite();
    set_ = new testsupport::TestProgramSet(std::vector<testsupport::TestProgram>{
        {testsupport::showText("vertex/fullscreen_plain.vert"), testshaders::text("lib_world.frag")}});
    programs_ = new gpu::ProgramLibrary(set_->programSet());
    EXPECT_TRUE(testsupport::built(programs_->buildAllPrograms()));
  }
  static void TearDownTestSuite() {
    delete programs_;
    delete set_;
  }

  // A caption layer stand-in: a signed distance of rings, so that the
  // letters have holes and edges everywhere in their box.
  static GLuint makeCaptionLayers() {
    std::vector<Rgba> texels;
    for (int layer = 0; layer < 3; ++layer) {
      for (int y = 0; y < kCaptionSize; ++y) {
        for (int x = 0; x < kCaptionSize; ++x) {
          const float r = std::hypot(static_cast<float>(x) - 20.0f, static_cast<float>(y) - 30.0f);
          texels.push_back({0, 0, 0, 0.1f * std::sin(0.4f * r + static_cast<float>(layer))});
        }
      }
    }
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D_ARRAY, texture);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexStorage3D(GL_TEXTURE_2D_ARRAY, 1, GL_RGBA32F, kCaptionSize, kCaptionSize, 3);
    gl::TexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, 0, kCaptionSize, kCaptionSize, 3, GL_RGBA, GL_FLOAT,
                      texels.data());
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    return texture;
  }

  static void setWorld(const World& w) {
    programs_->useProgram(0);
    gl::Uniform3fv(lib::wallOffset, 1, w.wallOffset.data());
    gl::Uniform1f(lib::wallTurn, w.wallTurn);
    gl::Uniform3fv(lib::wallHalfSize, 1, w.wallHalfSize.data());
    gl::Uniform1f(lib::shadeHeight, w.shadeHeight);
    gl::Uniform1f(lib::shadeBaseRadius, w.shadeRadius);
    gl::Uniform1f(lib::shadeConeHeight, w.shadeConeHeight);
    gl::Uniform1f(lib::shadeThickness, w.shadeThickness);
    gl::Uniform3fv(lib::shadePosition, 1, w.shadePosition.data());
    gl::Uniform2fv(lib::shadeTurns, 1, w.shadeTurns.data());
    gl::Uniform3fv(lib::letteringPosition, 1, w.letteringPosition.data());
    gl::Uniform3fv(lib::letteringHalfSize, 1, w.letteringHalfSize.data());
    gl::Uniform1f(lib::letteringTurn, w.letteringTurn);
    gl::Uniform3fv(lib::arrowPosition, 1, w.arrowPosition.data());
    gl::Uniform2fv(lib::arrowTurns, 1, w.arrowTurns.data());
  }

  // One result per point: the world's distance, the objects' smallest, and
  // the two recorded material ids.
  static std::vector<Rgba> evaluate(const std::vector<Rgba>& points, int mode) {
    const int height = static_cast<int>((points.size() + kRowWidth - 1) / kRowWidth);
    std::vector<Rgba> data(static_cast<size_t>(kRowWidth * height), Rgba{0, 0, 0, 0});
    std::copy(points.begin(), points.end(), data.begin());
    testsupport::FloatTexture input(kRowWidth, height, data);
    testsupport::FloatCanvas canvas(kRowWidth, height);
    const GLuint captions = makeCaptionLayers();
    gl::ActiveTexture(GL_TEXTURE30);
    glBindTexture(GL_TEXTURE_2D_ARRAY, captions);
    gl::ActiveTexture(GL_TEXTURE0);
    programs_->useProgram(0);
    gl::Uniform1i(lib::mode, mode);
    canvas.draw({input.name()});
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    std::vector<Rgba> results = canvas.read();
    gl::UseProgram(0);
    gl::ActiveTexture(GL_TEXTURE30);
    glBindTexture(GL_TEXTURE_2D_ARRAY, 0);
    gl::ActiveTexture(GL_TEXTURE0);
    glDeleteTextures(1, &captions);
    results.resize(points.size());
    return results;
  }

  static testsupport::TestProgramSet* set_;
  static gpu::ProgramLibrary* programs_;
};

testsupport::TestProgramSet* MarchWorldBoundsTest::set_ = nullptr;
gpu::ProgramLibrary* MarchWorldBoundsTest::programs_ = nullptr;

// Points in shells around each object, from inside it to a few times its
// size away, and scattered over the whole scene.
std::vector<Rgba> pointsAround(const World& w, std::mt19937& random) {
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::vector<Rgba> points;
  // The world is evaluated one unit above the point it is given.
  auto around = [&](Vec3 centre, float size) {
    for (int i = 0; i < 300; ++i) {
      const float reach = size * (0.05f + 3.0f * static_cast<float>(i) / 300.0f);
      points.push_back({centre[0] + reach * unit(random), centre[1] - 1.0f + reach * unit(random),
                        centre[2] + reach * unit(random), 0});
    }
  };
  const float h = w.shadeHeight / 2.0f;
  around({w.shadePosition[0] + h, w.shadePosition[1] + h, w.shadePosition[2] + h},
         std::max(w.shadeConeHeight, w.shadeRadius));
  around(w.letteringPosition,
         std::hypot(w.letteringHalfSize[0], std::hypot(w.letteringHalfSize[1], w.letteringHalfSize[2])));
  around(w.arrowPosition, 1.75f);
  around({w.wallOffset[0], 0, 0}, 3.0f);
  around({0, 0, 0}, 40.0f);
  return points;
}

TEST_F(MarchWorldBoundsTest, TheWorldIsTheClosestOfItsObjectsWithBounds) {
  std::mt19937 random(20151212);
  for (const World& world : kWorlds) {
    setWorld(world);
    const std::vector<Rgba> points = pointsAround(world, random);
    const std::vector<Rgba> results = evaluate(points, -1);
    int mismatches = 0;
    for (size_t i = 0; i < points.size() && mismatches < 5; ++i) {
      const Rgba& r = results[i];
      // Equal up to rounding; on an exact tie either object may be recorded.
      const float tolerance = 1e-6f * std::max(1.0f, std::fabs(r.g));
      if (std::fabs(r.r - r.g) <= tolerance && (r.b == r.a || r.r != r.g)) continue;
      ++mismatches;
      ADD_FAILURE() << world.name << " at (" << points[i].r << ", " << points[i].g << ", " << points[i].b
                    << "): world " << r.r << " (id " << r.b << "), closest object alone " << r.g << " (id " << r.a
                    << ")";
    }
  }
}

// The sharper check: each bounded object, offered when the closest so far
// lies just above its own distance, still takes the place.
TEST_F(MarchWorldBoundsTest, NoBoundExceedsItsObjectsDistance) {
  const char* objects[] = {"walls", "shade", "lettering", "arrow"};
  std::mt19937 random(20151213);
  for (const World& world : kWorlds) {
    setWorld(world);
    const std::vector<Rgba> points = pointsAround(world, random);
    for (int k = 1; k < 4; ++k) {
      const std::vector<Rgba> results = evaluate(points, k);
      int mismatches = 0;
      for (size_t i = 0; i < points.size() && mismatches < 3; ++i) {
        if (std::fabs(results[i].r - results[i].g) <= 1e-6f * std::max(1.0f, std::fabs(results[i].g))) continue;
        ++mismatches;
        ADD_FAILURE() << world.name << ": the " << objects[k] << " at (" << points[i].r << ", " << points[i].g
                      << ", " << points[i].b << ") is " << results[i].g << " away but was skipped";
      }
    }
  }
}

}  // namespace

namespace {

// A world with painted metal and wet rock takes both from one set of noise
// lookups, and the plain materials and glow from one, each pixel with its own
// material's arguments: the result must be each material alone, value for
// value.
TEST_F(MarchWorldBoundsTest, SharedNoiseGivesEachMaterialAsAlone) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coordinate(-20.0f, 20.0f);
  std::vector<Rgba> points;
  for (int i = 0; i < 256; ++i) points.push_back({coordinate(random), coordinate(random), coordinate(random), 0});
  const std::vector<Rgba> results = evaluate(points, 10);
  float spread = 0.0f;
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(results[i].r, 0.0f) << "painted metal at point " << i;
    EXPECT_EQ(results[i].g, 0.0f) << "wet rock at point " << i;
    spread = std::max(spread, std::fabs(results[i].b - results[0].b) + std::fabs(results[i].a - results[0].a));
  }
  EXPECT_GT(spread, 0.0f) << "the fixture must vary the materials";

  // Likewise the plain materials and glow, which share one fbm lookup.
  const std::vector<Rgba> light = evaluate(points, 11);
  float varied = 0.0f;
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_EQ(light[i].r, 0.0f) << "plain material 0 at point " << i;
    EXPECT_EQ(light[i].g, 0.0f) << "glow at point " << i;
    EXPECT_EQ(light[i].b, 0.0f) << "plain material 7 at point " << i;
    varied = std::max(varied, std::fabs(light[i].a - light[0].a));
  }
  EXPECT_GT(varied, 0.0f) << "the fixture must vary the materials";
}

}  // namespace
