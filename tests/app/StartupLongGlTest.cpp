// The show's whole start-up, as build/show runs it: exactly one progress
// step per scene initialised, program, caption, placed probe and scene
// warmed up (40 + P + 2 S with P placed probes and S scenes), and the
// caption layers in place; the warm-up's renders, which draw the world once,
// leave what six whole renders leave; and the graphs, set up small, end at
// the screen size with no trace of the world drawn at the small size.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/DemoContext.h"
#include "app/Startup.h"
#include "gpu/FeedbackPass.h"
#include "gpu/ReflectionPyramidPass.h"
#include "gpu/RenderGraph.h"
#include "gpu/ScreenSize.h"
#include "platform/GlEntryPoints.h"
#include "platform/Window.h"
#include "scenes/MainScene.h"
#include "scenes/ReflectionProbe.h"
#include "shaders/ShaderSources.h"
#include "tests/support/GlTest.h"

namespace {

class CountingProgress : public app::StartupProgress {
 public:
  void begin(uint32_t totalSteps) override {
    ++begun;
    total = totalSteps;
  }
  void step() override { ++steps; }
  void fontsReady(const app::TitleFonts& title) override {
    fontsAtStep = steps;
    fonts = title;
  }

  int begun = 0;
  uint32_t total = 0;
  uint32_t steps = 0;
  uint32_t fontsAtStep = 0;
  app::TitleFonts fonts;
};

// The first program text the build lacks, or empty.
std::string missingText() {
  const shaders::StageSourceTables tables = shaders::stageSourceTables();
  for (const auto& table : {tables.vertex, tables.geometry, tables.fragment}) {
    for (const shaders::StageSource& entry : table) {
      if (entry.text == nullptr) return entry.file;
    }
  }
  return "";
}

// One start-up for the whole suite: it compiles every program. Deliberately
// leaked like the show's own context: scenes and graphs hold GL objects and
// references into it.
struct BuiltShow {
  app::DemoContext* context = nullptr;
  CountingProgress progress;
};

BuiltShow& builtShow() {
  static BuiltShow* built = [] {
    // The steps do not depend on the screen size: the warm-up renders run at
    // a small one, which every pass scale (down to 1/32) still leaves
    // non-empty.
    gpu::setScreenSize({160, 90});
    auto* show = new BuiltShow;
    show->context = new app::DemoContext;
    app::buildShow(*show->context, show->progress);
    return show;
  }();
  gpu::setScreenSize({160, 90});
  return *built;
}

class ShowStartup : public testsupport::GlTest {
 protected:
  void SetUp() override {
    testsupport::GlTest::SetUp();
    if (const std::string missing = missingText(); !missing.empty()) {
      GTEST_SKIP() << "the start-up cannot run before every program text is in the build (" << missing << ")";
    }
  }
};

TEST_F(ShowStartup, MakesOneStepPerSceneProgramCaptionProbeAndWarmUpWithTheTitleAfterAsManyStepsAsScenes) {
  const BuiltShow& show = builtShow();
  const app::DemoContext& context = *show.context;
  const CountingProgress& progress = show.progress;
  const auto steps = static_cast<uint32_t>(40 + scenes::showProbePlacements().size() +
                                           2 * context.timeline.scenes.size());
  EXPECT_EQ(progress.begun, 1);
  EXPECT_EQ(progress.total, steps);
  EXPECT_EQ(progress.steps, steps);
  EXPECT_EQ(progress.fontsAtStep, context.timeline.scenes.size());
  EXPECT_NE(progress.fonts.filled, nullptr);
  EXPECT_NE(context.captionTextureArray, 0u);
  EXPECT_EQ(context.captions.size(), 3u);
}

// Both feedback histories and the picture on the screen, as bytes.
struct RenderState {
  std::vector<testsupport::Rgba> histories[2];
  std::vector<float> screen;
};

RenderState readRenderState(const gpu::FeedbackPass& feedback) {
  RenderState state;
  state.histories[0] = testsupport::readTexture(feedback.readHistory(), 0);
  state.histories[1] = testsupport::readTexture(feedback.writtenHistory(), 0);
  const gpu::ScreenSize screen = gpu::screenSize();
  state.screen.resize(static_cast<size_t>(screen.width) * static_cast<size_t>(screen.height) * 4);
  gl::BindFramebuffer(GL_FRAMEBUFFER, platform::screenFramebuffer());
  glReadPixels(0, 0, screen.width, screen.height, GL_RGBA, GL_FLOAT, state.screen.data());
  return state;
}

template <typename T>
bool sameBytes(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

bool allZero(const std::vector<float>& values) {
  for (float value : values) {
    if (value != 0.0f) return false;
  }
  return true;
}

void clearHistories(const gpu::FeedbackPass& feedback) {
  const gpu::ScreenSize screen = gpu::screenSize();
  const std::vector<float> zeros(static_cast<size_t>(screen.width) * static_cast<size_t>(screen.height) * 4, 0.0f);
  for (GLuint texture : {feedback.readHistory(), feedback.writtenHistory()}) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, screen.width, screen.height, GL_RGBA, GL_FLOAT, zeros.data());
  }
  glBindTexture(GL_TEXTURE_2D, 0);
}

scenes::MainScene* firstMainScene(const app::DemoContext& context) {
  for (timeline::Scene* scene : context.timeline.scenes) {
    if (auto* main = dynamic_cast<scenes::MainScene*>(scene)) return main;
  }
  return nullptr;
}

const gpu::FeedbackPass& feedbackNode(const app::DemoContext& context) {
  return static_cast<const gpu::FeedbackPass&>(context.scene.postGraph->node(context.scene.postNodes.feedback));
}

void expectSameState(const RenderState& expected, const RenderState& actual) {
  EXPECT_FALSE(allZero(expected.screen));
  EXPECT_TRUE(sameBytes(expected.histories[0], actual.histories[0]));
  EXPECT_TRUE(sameBytes(expected.histories[1], actual.histories[1]));
  EXPECT_TRUE(sameBytes(expected.screen, actual.screen));
}

TEST_F(ShowStartup, WarmUpLeavesTheFeedbackHistoryAndPictureOfSixWholeRenders) {
  app::DemoContext& context = *builtShow().context;
  scenes::MainScene* main = firstMainScene(context);
  ASSERT_NE(main, nullptr);
  const gpu::FeedbackPass& feedback = feedbackNode(context);

  // From empty histories both ways; an even number of renders leaves each
  // history texture in the role it had.
  clearHistories(feedback);
  for (int i = 0; i < 6; ++i) main->render(0.0f, 0.0f);
  const RenderState whole = readRenderState(feedback);
  clearHistories(feedback);
  app::warmUpScene(*main);
  const RenderState warmUp = readRenderState(feedback);

  expectSameState(whole, warmUp);
}

// The scenes are set up at a small size and resized by the warm-up.
TEST_F(ShowStartup, LeavesEveryNodeTargetAtTheScreenSizeOverItsScale) {
  const app::DemoContext& context = *builtShow().context;
  const gpu::ScreenSize full = gpu::screenSize();
  for (const gpu::RenderGraph* graph : {context.scene.postGraph.get(), context.scene.marchGraph.get()}) {
    for (int i = 0; i < graph->nodeCount(); ++i) {
      const gpu::PassNode& node = graph->node(i);
      if (node.target() == nullptr) continue;
      EXPECT_EQ(node.target()->width(), gpu::scaledSize(full.width, node.scale())) << "node " << i;
      EXPECT_EQ(node.target()->height(), gpu::scaledSize(full.height, node.scale())) << "node " << i;
      if (const auto* pyramid = dynamic_cast<const gpu::ReflectionPyramidPass*>(&node)) {
        EXPECT_EQ(pyramid->pyramid().width(), node.target()->width()) << "node " << i;
        EXPECT_EQ(pyramid->pyramid().height(), node.target()->height()) << "node " << i;
      }
    }
  }
}

// The start-up draws the world once at a small size before the warm-up, and
// every graph is resized back at the warm-up's first render.
TEST_F(ShowStartup, AWorldDrawnSmallBeforeTheWarmUpLeavesWhatTheWarmUpLeaves) {
  app::DemoContext& context = *builtShow().context;
  scenes::MainScene* main = firstMainScene(context);
  ASSERT_NE(main, nullptr);
  const gpu::FeedbackPass& feedback = feedbackNode(context);
  const gpu::ScreenSize full = gpu::screenSize();
  const gpu::ScreenSize small = gpu::smallSizeLike(full, scenes::kGraphScales);
  ASSERT_NE(small, full);

  clearHistories(feedback);
  app::warmUpScene(*main);
  const RenderState alone = readRenderState(feedback);
  gpu::setScreenSize(small);
  main->renderWorldAlone(0.0f, 0.0f);
  gpu::setScreenSize(full);
  clearHistories(feedback);
  app::warmUpScene(*main);
  const RenderState afterSmall = readRenderState(feedback);

  expectSameState(alone, afterSmall);
}

}  // namespace
