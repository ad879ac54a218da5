// The main scene's node kinds with stand-in programs: the feedback pass's
// history textures, the reflection pyramid's levels and the particle pass's
// activation and update sequence.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "gpu/FeedbackPass.h"
#include "gpu/ParticlePass.h"
#include "gpu/ReflectionPyramidPass.h"
#include "gpu/ScreenSize.h"
#include "tests/scenes/StandInPrograms.h"
#include "tests/support/GlTest.h"
#include "timeline/ParameterSlots.h"

namespace {

using testsupport::Rgba;

constexpr int kSmallWidth = 64;
constexpr int kSmallHeight = 36;

// A store with the camera slots, up to the field of view (60).
timeline::ParameterStore cameraStore() {
  timeline::ParameterStore store;
  // The slot count runs up to and including the field-of-view slot, so every camera slot exists.
  store.addParameter(timeline::slots::kFieldOfView + 1);
  store.valueAt(timeline::slots::kFieldOfView) = 60.0f;
  return store;
}

std::vector<Rgba> pixels(GLuint texture, int level = 0) { return testsupport::readTexture(texture, level); }

class SceneNodeTest : public testsupport::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    // Passes created after this are sized from 64 × 36 rather than the default screen size.
    gpu::setScreenSize({kSmallWidth, kSmallHeight});
  }

  // A render target filled with one colour, as a node input.
  std::unique_ptr<gpu::RenderTarget> filled(float r, float g, float b, float a) {
    // The target has the small screen size, so it matches the passes it feeds.
    auto target = gpu::createRenderTarget(kSmallWidth, kSmallHeight, 1, true);
    target->beginTarget();
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
    target->endTarget();
    return target;
  }

  timeline::ParameterStore store_ = cameraStore();
  // This is the frame counter handed to the feedback pass's context. The feedback tests use it as
  // the run index, so the history program sees it.
  uint32_t frames_ = 0;
};

TEST_F(SceneNodeTest, FeedbackReadsLastRunsHistoryStartingFromZeroAndAlternatesTheTwoTextures) {
  scenetest::StandInPrograms programs({{gpu::kFeedbackProgram, scenetest::fullscreen("history.frag")}});
  gpu::PassContext context{programs.library(), store_, &frames_};
  gpu::FeedbackPass feedback(context);
  // Both history names are captured before any run, so the swap after each execute can be
  // followed.
  const GLuint first = feedback.writtenHistory();
  const GLuint second = feedback.readHistory();
  for (frames_ = 0; frames_ < 4; ++frames_) {
    feedback.execute(0.0f, 2);
    // What this run read is what the previous run wrote: frame + 1, or zero.
    const float expected = frames_ == 0 ? 0.0f : static_cast<float>(frames_);
    for (const Rgba& p : pixels(feedback.output(0))) ASSERT_EQ(p.r, expected) << "run " << frames_;
    // After run 0 the written history is the second texture, so the two histories swap on every
    // execute.
    EXPECT_EQ(feedback.writtenHistory(), frames_ % 2 == 0 ? second : first) << "run " << frames_;
  }
  EXPECT_EQ(feedback.writtenHistory(), first) << "back in the initial order after an even number of runs";
}

TEST_F(SceneNodeTest, FeedbackResizeGivesItsTargetAndBothClearedHistoriesTheNewSize) {
  scenetest::StandInPrograms programs({{gpu::kFeedbackProgram, scenetest::fullscreen("history.frag")}});
  gpu::PassContext context{programs.library(), store_, &frames_};
  gpu::FeedbackPass feedback(context);
  // Two runs leave non-zero content in both histories, so the all-zero check after the resize
  // proves they were cleared.
  feedback.execute(0.0f, 2);
  feedback.execute(0.0f, 2);
  // To a probe's size and back, as a probe capture resizes it.
  for (const gpu::ScreenSize size : {gpu::ScreenSize{16, 16}, gpu::ScreenSize{kSmallWidth, kSmallHeight}}) {
    feedback.resize(size.width, size.height);
    EXPECT_EQ(feedback.target()->width(), size.width);
    EXPECT_EQ(feedback.target()->height(), size.height);
    for (GLuint history : {feedback.writtenHistory(), feedback.readHistory()}) {
      int width = 0, height = 0;
      const std::vector<Rgba> content = testsupport::readTexture(history, 0, &width, &height);
      EXPECT_EQ(width, size.width);
      EXPECT_EQ(height, size.height);
      // Alpha must be 0 as well: the histories are cleared to transparent zero, unlike a new
      // probe's opaque black.
      for (const Rgba& p : content) ASSERT_TRUE(p.r == 0 && p.g == 0 && p.b == 0 && p.a == 0);
    }
  }
}

TEST_F(SceneNodeTest, PyramidFiltersEveryLevelFromTheOneBelowWithItsSourceLevelAndTexelSize) {
  scenetest::StandInPrograms programs({{gpu::kPyramidLevelProgram, scenetest::fullscreen("level_values.frag")},
                                       {gpu::kPyramidResolveProgram, scenetest::fullscreen("copy_unit0.frag")}});
  gpu::PassContext context{programs.library(), store_};
  // Made at 1280 x 720, or made at another size and resized to it: the
  // pyramid must follow the node, or its levels would be drawn at one size
  // with the texel steps of another.
  for (const gpu::ScreenSize made : {gpu::ScreenSize{1280, 720}, gpu::ScreenSize{kSmallWidth, kSmallHeight}}) {
    SCOPED_TRACE(testing::Message() << "made at " << made.width << " x " << made.height);
    gpu::setScreenSize(made);
    // Scale 2.0 halves the screen size, so 1280 × 720 gives a 640 × 360 level 0. Each further
    // level halves with truncation: 45 → 22 → 11 → 5 → 2 → 1.
    gpu::ReflectionPyramidPass pyramid(context, 2.0f);
    // Only the pyramid made at the small size runs before the resize, so it has levels drawn at
    // the old size that the new run must replace.
    if (made.width != 1280) pyramid.execute(0.0f, 7);
    pyramid.resize(1280, 720);
    pyramid.execute(0.0f, 7);
    const GLuint colour = pyramid.pyramid().colourTexture(0);
    const int sizes[9][2] = {{640, 360}, {320, 180}, {160, 90}, {80, 45}, {40, 22},
                             {20, 11},   {10, 5},    {5, 2},    {2, 1}};
    for (int level = 0; level <= gpu::kPyramidTopLevel; ++level) {
      int width = 0, height = 0;
      const std::vector<Rgba> content = testsupport::readTexture(colour, level, &width, &height);
      EXPECT_EQ(width, sizes[level][0]) << "level " << level;
      EXPECT_EQ(height, sizes[level][1]) << "level " << level;
      // Location 1001: 0 for level 0, then the source level i - 1.
      const float sourceLevel = level == 0 ? 0.0f : static_cast<float>(level - 1);
      // The step is 2^level times level 0's texel. At level 3, green should be 8 × 1000/640 = 12.5
      // and blue 8 × 1000/360 ≈ 22.2.
      const float step = std::ldexp(1.0f, level);
      for (const Rgba& p : content) {
        ASSERT_EQ(p.r, sourceLevel) << "level " << level << ": every texel of the level is drawn";
        ASSERT_NEAR(p.g, step * 1000.0f / 640.0f, 2e-3f * p.g) << "level " << level;
        ASSERT_NEAR(p.b, step * 1000.0f / 360.0f, 2e-3f * p.b) << "level " << level;
      }
    }
    // The resolve sees the pyramid trilinearly again: level 0's content.
    for (const Rgba& p : pixels(pyramid.output(0))) ASSERT_EQ(p.r, 0.0f);
    // After execute, the pyramid's selected level is back at 0, so the resolve samples across all
    // levels.
    EXPECT_EQ(pyramid.pyramid().selectedLevel(), 0);
  }
}

TEST_F(SceneNodeTest, PyramidOfASmallTargetStopsAtItsLastLevelWithoutAGlError) {
  scenetest::StandInPrograms programs({{gpu::kPyramidLevelProgram, scenetest::fullscreen("level_values.frag")},
                                       {gpu::kPyramidResolveProgram, scenetest::fullscreen("copy_unit0.frag")}});
  gpu::PassContext context{programs.library(), store_};
  // From 64 × 36, scale 2.0 gives 32 × 18. Halving gives 16 × 9, 8 × 4, 4 × 2, 2 × 1 and then 1 ×
  // 1 at level 5.
  gpu::ReflectionPyramidPass pyramid(context, 2.0f);  // 32 x 18: levels 0 to 5
  // The GL error queue is drained first, so the check after execute sees only errors raised by the
  // pass.
  while (glGetError() != GL_NO_ERROR) {
  }
  pyramid.execute(0.0f, 7);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  // Level 5 is filtered from source level 4, so its red value is 4.
  EXPECT_EQ(testsupport::texel(pyramid.pyramid().colourTexture(0), 5, 0, 0).r, 4.0f) << "level 5 is drawn";
}

class ParticleTest : public SceneNodeTest {
 protected:
  static constexpr int kUpdate = 1;

  void SetUp() override {
    SceneNodeTest::SetUp();
    programs_ = std::make_unique<scenetest::StandInPrograms>(std::map<int, testsupport::TestProgram>{
        {gpu::kParticleDrawProgram, {scenetest::text("particle_point.vert"), scenetest::text("particle_point.frag")}},
        {kUpdate, scenetest::fullscreen("particle_update.frag")}});
    context_ = std::make_unique<gpu::PassContext>(gpu::PassContext{programs_->library(), store_});
    particles_ = std::make_unique<gpu::ParticlePass>(*context_);
    // With program point size off, sprites take their size from fixed state rather than the vertex
    // program, which keeps the drawn point predictable.
    glDisable(GL_PROGRAM_POINT_SIZE);
  }

  // The newest state of particle 0: updates since the reset, reset flag,
  // time and the elapsed time the update saw.
  Rgba state() { return testsupport::texel(particles_->newestState().colourTexture(0), 0, 0, 0); }
  // This reads the output pixel at the centre of the 64 × 36 target, where particle 0 is drawn.
  Rgba centre() { return testsupport::texel(particles_->output(0), 0, kSmallWidth / 2, kSmallHeight / 2); }

  std::unique_ptr<scenetest::StandInPrograms> programs_;
  std::unique_ptr<gpu::PassContext> context_;
  std::unique_ptr<gpu::ParticlePass> particles_;
};

TEST_F(ParticleTest, FirstActiveRunResetsThenUpdatesOnceMoreAndDrawsWithZeroElapsed) {
  // The first active execute resets the state, then runs one more update at time 3.
  particles_->execute(3.0f, 1);
  const Rgba first = state();
  EXPECT_EQ(first.r, 1.0f) << "reset, then one more update";
  EXPECT_EQ(first.g, 0.0f) << "the second update is no reset";
  EXPECT_EQ(first.b, 3.0f);
  const Rgba drawn = centre();
  EXPECT_GT(drawn.r, 0.0f) << "the draw saw elapsed time 0";
  EXPECT_EQ(drawn.g, 0.0f);

  particles_->execute(4.0f, 1);
  EXPECT_EQ(state().r, 2.0f) << "no reset once initialised";
  // Location 201 is written after each update's draw, so the draw at time 4 leaves 4 − 3 = 1 there
  // for the next run.
  EXPECT_EQ(state().a, 0.0f) << "location 201 is written after each update's draw: 3 - 3";
  EXPECT_GT(centre().g, 0.0f) << "the draw saw elapsed time 1";

  particles_->execute(6.0f, 1);
  EXPECT_EQ(state().a, 1.0f) << "the time since the update before the previous one: 4 - 3";

  // Marking the pass uninitialised makes the next active execute reset again, as on first
  // activation.
  particles_->markUninitialised();
  particles_->execute(7.0f, 1);
  EXPECT_EQ(state().r, 1.0f) << "entering the scene again starts from the reset state";
}

TEST_F(ParticleTest, InactiveProgramsDrawNothingAndLeaveTheOutputsAsTheyWere) {
  particles_->execute(1.0f, 1);
  const Rgba before = centre();
  ASSERT_GT(before.r, 0.0f);
  // Zero, negative, kNoProgram and kProgramCount all make the pass inactive.
  for (int program : {0, -1, gpu::kNoProgram, gpu::kProgramCount}) {
    particles_->setUpdateProgram(program);
    EXPECT_FALSE(particles_->active()) << program;
    // An inactive pass skips both the update and the draw, so the centre pixel keeps the colour
    // from the run at time 1.
    particles_->execute(2.0f, 1);
    const Rgba after = centre();
    EXPECT_EQ(after.r, before.r) << program;
    EXPECT_EQ(after.g, before.g) << program;
  }
}

}  // namespace
