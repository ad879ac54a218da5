// The main scene's two render graphs and its view: the post graph's inputs
// against the samplers of the show's programs (the march graph's are checked
// with the real march program in MarchWorldGlTest), the pass flags and pass
// indices of the four ray-march passes, the "no program" setting, the
// shared graphs and the probe a scene binds.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "gpu/ScreenSize.h"
#include "platform/GlEntryPoints.h"
#include "scenes/MainScene.h"
#include "tests/scenes/StandInPrograms.h"
#include "tests/support/GlTest.h"
#include "tests/support/MainSceneRig.h"
#include "timeline/ParameterSlots.h"

namespace {

using testsupport::Rgba;

constexpr int kMarch = gpu::program::marchWorld;
constexpr int kWidth = 64;
constexpr int kHeight = 36;

class MainSceneTest : public testsupport::GlTest {
 protected:
  void SetUp() override {
    GlTest::SetUp();
    gpu::setScreenSize({kWidth, kHeight});
    programs_ = std::make_unique<scenetest::StandInPrograms>(
        std::map<int, testsupport::TestProgram>{{kMarch, scenetest::fullscreen("pass_values.frag")}});
    rig_ = std::make_unique<testsupport::MainSceneRig>(programs_->library());
    rig_->store.addParameter(timeline::slots::kFieldOfView + 1);
    resources_ = &rig_->resources;
  }

  std::unique_ptr<scenes::MainScene> scene(int marchProgram) { return rig_->makeScene(marchProgram); }

  // renderView into a target of the screen size; returns its pixel.
  Rgba viewPixel(scenes::MainScene& main, bool capture) {
    auto target = gpu::createRenderTarget(kWidth, kHeight, 1, true);
    target->beginTarget();
    main.renderView(0.0f, 0.0f, capture);
    target->endTarget();
    return testsupport::texel(target->colourTexture(0), 0, 3, 3);
  }

  std::unique_ptr<scenetest::StandInPrograms> programs_;
  std::unique_ptr<testsupport::MainSceneRig> rig_;
  scenes::SceneResources* resources_ = nullptr;
};

TEST_F(MainSceneTest, PostGraphInputsCoverTheSamplersOfTheShowsProgramsAndTheCompositeDrawsToTheScreen) {
  auto main = scene(kMarch);
  gpu::RenderGraph& post = *resources_->postGraph;
  std::map<int, testsupport::TestProgram> show;
  for (int program : post.programs()) show[program] = testsupport::showProgram(program);
  scenetest::StandInPrograms built(show);
  // The march view leaves the caption layers bound for the post passes.
  std::set<int> boundElsewhere;
  for (GLenum unit : scenes::kCaptionUnits) boundElsewhere.insert(static_cast<int>(unit - GL_TEXTURE0));
  EXPECT_EQ(scenetest::uncoveredSamplers(post, built.library(), boundElsewhere), std::vector<std::string>{});
  EXPECT_EQ(post.node(resources_->postNodes.composite).outputCount(), 0) << "draws to the screen";
  EXPECT_EQ(resources_->marchGraph->node(resources_->marchNodes.final).outputCount(), 0) << "draws where bound";
}

// The start-up draws the world first at gpu::smallSizeLike(kGraphScales);
// a scale missing from the list could give a node a target the driver sees
// differently there, and its code would be generated twice.
TEST_F(MainSceneTest, EveryNodeScaleOfBothGraphsIsAGraphScale) {
  auto main = scene(kMarch);
  const std::set<float> scales(std::begin(scenes::kGraphScales), std::end(scenes::kGraphScales));
  for (gpu::RenderGraph* graph : {resources_->postGraph.get(), resources_->marchGraph.get()}) {
    for (int i = 0; i < graph->nodeCount(); ++i) {
      EXPECT_TRUE(scales.count(graph->node(i).scale()) == 1) << "node " << i << ", scale " << graph->node(i).scale();
    }
  }
}

TEST_F(MainSceneTest, EachMarchPassSeesItsOwnPassFlagAndIndex) {
  auto main = scene(kMarch);
  const scenes::MarchGraphNodes& nodes = resources_->marchNodes;
  for (bool capture : {false, true}) {
    const float flag = capture ? 1.0f : 0.0f;
    const struct {
      gpu::NodeHandle node;
      int pass;
      float expectedFlag;
    } passes[] = {{nodes.coarse, shaders::march_pass::coarse, flag},
                  {nodes.primary, shaders::march_pass::primary, flag},
                  {nodes.reflection, shaders::march_pass::reflection, 1.0f}};
    const Rgba final = viewPixel(*main, capture);
    for (const auto& pass : passes) {
      gpu::PassNode& node = resources_->marchGraph->node(pass.node);
      for (int output = 0; output < node.outputCount(); ++output) {
        const Rgba seen = testsupport::texel(node.output(output), 0, 0, 0);
        EXPECT_EQ(seen.r, pass.expectedFlag) << "pass " << pass.pass << " capture " << capture;
        EXPECT_EQ(seen.g, static_cast<float>(pass.pass)) << "passIndex of pass " << pass.pass;
      }
    }
    EXPECT_EQ(final.r, flag) << "the final pass, capture " << capture;
    EXPECT_EQ(final.g, static_cast<float>(shaders::march_pass::final));
  }
}

TEST_F(MainSceneTest, NoMarchProgramStopsTheViewAfterItsFirstClear) {
  for (int program : {gpu::kNoProgram, -1, gpu::kProgramCount}) {
    auto main = scene(program);
    const Rgba pixel = viewPixel(*main, false);
    EXPECT_NEAR(pixel.r, 0.2f, 1e-3f) << program;
    EXPECT_NEAR(pixel.g, 0.4f, 1e-3f) << program;
    EXPECT_NEAR(pixel.b, 0.6f, 1e-3f) << program;
  }
}

TEST_F(MainSceneTest, ASecondSceneSharesTheGraphsOfTheFirst) {
  auto first = scene(kMarch);
  gpu::RenderGraph* post = resources_->postGraph.get();
  gpu::RenderGraph* march = resources_->marchGraph.get();
  auto second = scene(kMarch);
  EXPECT_EQ(resources_->postGraph.get(), post);
  EXPECT_EQ(resources_->marchGraph.get(), march);
}

TEST_F(MainSceneTest, AProbeIndexOutsideTheListBindsTheDefaultProbe) {
  auto placed = std::make_unique<scenes::ReflectionProbe>();
  scenes::allocateProbe(*placed);
  const GLuint placedLevel0 = placed->levels[0];
  resources_->probes.append(std::move(placed));
  const struct {
    int setting;
    GLuint level0;
  } cases[] = {{0, placedLevel0}, {1, resources_->probes.defaultProbe.levels[0]},
               {-1, resources_->probes.defaultProbe.levels[0]}};
  for (const auto& c : cases) {
    auto main = scene(kMarch);
    main->addSetting(scenes::kProbeIndexSetting, c.setting);
    viewPixel(*main, false);
    gl::ActiveTexture(scenes::kFirstProbeUnit);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    gl::ActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(static_cast<GLuint>(bound), c.level0) << "setting " << c.setting;
  }
}

}  // namespace
