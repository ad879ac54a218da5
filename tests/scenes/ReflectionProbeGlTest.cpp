// Reflection probes: level sizes, the black default, and a whole build with a
// stand-in scene and prefilter program.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "gpu/ScreenSize.h"
#include "platform/GlEntryPoints.h"
#include "scenes/ReflectionProbe.h"
#include "tests/scenes/StandInPrograms.h"
#include "tests/support/GlTest.h"
#include "timeline/ParameterSlots.h"

namespace {

using testsupport::Rgba;

// Level `level` of one face of a cube map.
std::vector<Rgba> facePixels(GLuint cube, int face, int level, int* size = nullptr) {
  // Binds the cube map only for the duration of the read and unbinds it before returning, so later
  // GL calls in the test do not act on this texture.
  glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
  // The six face targets are consecutive enum values starting at positive X, so faces 0 to 5 map
  // to their targets by addition.
  const GLenum target = static_cast<GLenum>(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face);
  GLint width = 0;
  glGetTexLevelParameteriv(target, level, GL_TEXTURE_WIDTH, &width);
  // Cube faces are square, so the width alone sizes the buffer: a 512-wide face gives 262144 RGBA
  // texels.
  std::vector<Rgba> pixels(static_cast<size_t>(width) * static_cast<size_t>(width));
  glGetTexImage(target, level, GL_RGBA, GL_FLOAT, pixels.data());
  glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
  if (size != nullptr) *size = width;
  return pixels;
}

TEST(ReflectionProbeSizes, FollowTheLevelsRoughness) {
  // The size halves from 512 down to 64 over the first four levels, then stays at 64 for three
  // levels and at 32 for the last four, giving one entry for each of the kProbeLevelCount levels.
  const int expected[scenes::kProbeLevelCount] = {512, 256, 128, 64, 64, 64, 32, 32, 32, 32, 32};
  for (int level = 0; level < scenes::kProbeLevelCount; ++level) {
    EXPECT_EQ(scenes::probeFaceSize(level), expected[level]) << "level " << level;
  }
}

// Clears whatever it draws into to its camera's forward direction and keeps
// what it was called with.
class FacingScene : public timeline::Scene {
 public:
  explicit FacingScene(timeline::ParameterStore& store) : store_(store) {}
  void renderView(float local, float show, bool capture) override {
    // Three consecutive floats start at the forward slot, so the clear colour is exactly the
    // direction buildProbe stored for the face being captured.
    const float* forward = store_.values() + timeline::slots::kCameraForward;
    glClearColor(forward[0], forward[1], forward[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // The screen width and field of view are recorded at call time, which shows what state the
    // probe build set up around each capture.
    calls.push_back({local, show, capture, gpu::screenSize().width, store_.valueAt(timeline::slots::kFieldOfView)});
  }
  struct Call {
    float local, show;
    bool capture;
    int screenWidth;
    float fieldOfView;
  };
  std::vector<Call> calls;

 private:
  timeline::ParameterStore& store_;
};

class ReflectionProbeTest : public testsupport::GlTest {};

TEST_F(ReflectionProbeTest, ANewProbeIsOpaqueBlackAtEveryLevel) {
  scenes::ReflectionProbe probe;
  scenes::allocateProbe(probe);
  ASSERT_EQ(probe.levels.size(), static_cast<size_t>(scenes::kProbeLevelCount));
  for (int level = 0; level < scenes::kProbeLevelCount; ++level) {
    for (int face = 0; face < 6; ++face) {
      int size = 0;
      // Each probe level is a separate cube texture read at its own mip 0, and its size is
      // reported back through the out-parameter.
      for (const Rgba& p : facePixels(probe.levels[static_cast<size_t>(level)], face, 0, &size)) {
        ASSERT_TRUE(p.r == 0 && p.g == 0 && p.b == 0 && p.a == 1) << "level " << level << " face " << face;
      }
      EXPECT_EQ(size, scenes::probeFaceSize(level));
    }
  }
  // Allocating an already allocated probe must keep the same texture names rather than create new
  // ones.
  const std::vector<GLuint> before = probe.levels;
  scenes::allocateProbe(probe);
  EXPECT_EQ(probe.levels, before) << "allocating again changes nothing";
}

TEST_F(ReflectionProbeTest, BuildCapturesEveryFaceAndReplacesEveryLevelWithItsPrefilteredTexture) {
  // The prefilter program is replaced by a fullscreen program whose output encodes its inputs,
  // which the last loop checks.
  scenetest::StandInPrograms programs(
      {{scenes::kPrefilterProgram, scenetest::fullscreen("prefilter_values.frag")}});
  timeline::ParameterStore store;
  // The camera's slots, from the time remap to the field of view.
  constexpr int32_t kCameraSlots = timeline::slots::kFieldOfView + 1;
  store.addParameter(kCameraSlots);
  store.parameterInfo(0).defaults.assign(kCameraSlots, 0.0f);
  timeline::Timeline show;
  auto owned = std::make_unique<FacingScene>(store);
  FacingScene& scene = *owned;
  // The scene spans show time 2 to 50, so a probe at show time 10 gives the scene local time 10 −
  // 2 = 8.
  scene.start = 2.0f;
  scene.end = 50.0f;
  // The timeline keeps a raw pointer in scenes and takes ownership through clips; `scene` stays
  // valid because `show` owns the object.
  show.scenes.push_back(owned.get());
  show.clips.push_back(std::move(owned));

  scenes::ReflectionProbe probe;
  probe.time = 10.0f;
  probe.position = {1.0f, 2.0f, 3.0f};
  scenes::allocateProbe(probe);
  // The allocated names are kept so the test can show that buildProbe replaces every level with a
  // new texture.
  const std::vector<GLuint> allocated = probe.levels;
  scenes::ProbeContext context{programs.library(), show, store};
  // An unusual viewport makes it visible whether the build restores the caller's viewport.
  glViewport(3, 4, 100, 60);
  scenes::buildProbe(probe, context);

  ASSERT_EQ(scene.calls.size(), 12u) << "two captures of six faces";
  for (const auto& call : scene.calls) {
    EXPECT_EQ(call.local, 8.0f);
    EXPECT_EQ(call.show, 10.0f);
    EXPECT_TRUE(call.capture);
    EXPECT_EQ(call.screenWidth, 512) << "the graphs follow the face size";
    EXPECT_EQ(call.fieldOfView, 90.0f);
  }
  EXPECT_EQ(gpu::screenSize().width, 1280) << "restored";
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{3, 4, 100, 60})) << "restored";
  EXPECT_EQ(store.valueAt(timeline::slots::kCameraPosition), 0.0f) << "the timeline is evaluated again afterwards";

  for (int level = 0; level < scenes::kProbeLevelCount; ++level) {
    EXPECT_EQ(std::count(allocated.begin(), allocated.end(), probe.levels[static_cast<size_t>(level)]), 0)
        << "level " << level << " is a new texture";
  }
  for (int face = 0; face < 6; ++face) {
    // Index 256 * 512 + 256 is the centre texel of a 512 × 512 level-0 face.
    const Rgba centre = facePixels(probe.levels[0], face, 0)[256 * 512 + 256];
    const auto& forward = scenes::kCubeFaces[static_cast<size_t>(face)].forward;
    EXPECT_EQ(centre.r, forward[0]) << "face " << face;
    EXPECT_EQ(centre.g, forward[1]) << "face " << face;
    EXPECT_EQ(centre.b, forward[2]) << "face " << face;
  }
  // The last prefilter is the refine stage at strength 0.2.
  for (int level = 1; level < scenes::kProbeLevelCount; ++level) {
    const float size = static_cast<float>(scenes::probeFaceSize(level));
    // The expected strength scales with the square of 256 / size. At level 3 (size 64), ratio = 4,
    // so green = 0.2 × 16 = 3.2 and alpha = 1/64.
    const float ratio = 256.0f / size;
    const Rgba texel = facePixels(probe.levels[static_cast<size_t>(level)], 2, 0)[0];
    EXPECT_NEAR(texel.r, static_cast<float>(level) / 10.0f, 1e-3f) << "roughness at level " << level;
    // The tolerance scales with the same ratio squared, so it stays relative to the expected
    // value.
    EXPECT_NEAR(texel.g, 0.2f * ratio * ratio, 1e-3f * ratio * ratio) << "strength at level " << level;
    EXPECT_EQ(texel.b, 1.0f) << "refine at level " << level;
    EXPECT_NEAR(texel.a, 1.0f / size, 1e-3f / size) << "inverse size at level " << level;
  }
}

}  // namespace
