// The main scene's two render graphs and its view: the edges of both graphs,
// the pass flags of the four ray-march passes, the "no program" setting, the
// shared graphs and the probe a scene binds.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "gpu/ScreenSize.h"
#include "platform/GlEntryPoints.h"
#include "scenes/MainScene.h"
#include "tests/scenes/StandInPrograms.h"
#include "tests/support/GlTest.h"
#include "tests/support/MainSceneRig.h"
#include "timeline/ParameterSlots.h"

namespace {

using testsupport::Rgba;

constexpr int kMarch = 32;
constexpr int kWidth = 64;
constexpr int kHeight = 36;

// "m.k" for each input of a node, by texture unit.
std::string inputsOf(gpu::RenderGraph& graph, int index) {
  std::string text;
  for (GLuint texture : graph.node(index).inputs()) {
    std::string name = "?";
    for (int n = 0; n < graph.nodeCount(); ++n) {
      for (int k = 0; k < graph.node(n).outputCount(); ++k) {
        if (graph.node(n).output(k) == texture) name = std::to_string(n) + "." + std::to_string(k);
      }
    }
    text += (text.empty() ? "" : ",") + name;
  }
  return text;
}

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

TEST_F(MainSceneTest, GraphsHaveTheirNodesAndInputsByTextureUnit) {
  auto main = scene(kMarch);
  const struct {
    const char* graph;
    int node;
    const char* inputs;
  } cases[] = {
      {"post", 1, "0.0,0.1"},
      {"post", 2, "0.0"},
      {"post", 3, "2.0,2.1,2.0"},
      {"post", 4, "3.0,3.1,1.0"},
      {"post", 5, "4.0,4.0"},
      {"post", 6, "5.0"},
      {"post", 7, "6.0"},
      {"post", 8, "7.0"},
      {"post", 9, "8.0"},
      {"post", 10, "9.0"},
      {"post", 11, "10.0"},
      {"post", 12, "11.0"},
      {"post", 13, "12.0,8.0,10.0"},
      {"post", 14, "13.0,6.0"},
      {"post", 15, "14.0,5.0,6.0,8.0,10.0,12.0,0.0,13.0"},
      {"march", 1, "0.0"},
      {"march", 2, "1.0"},
      {"march", 3, "2.0,2.1"},
      {"march", 4, "3.0,2.0,2.1"},
      {"march", 5, "2.0,2.1"},
      {"march", 6, "5.0"},
      {"march", 7, "6.0,2.1,2.0,2.2"},
      {"march", 8, "2.0,2.1,2.2,2.3,7.0,4.0,3.0"},
  };
  for (const auto& c : cases) {
    gpu::RenderGraph& graph = std::string(c.graph) == "post" ? *resources_->postGraph : *resources_->marchGraph;
    EXPECT_EQ(inputsOf(graph, c.node), c.inputs) << c.graph << " node " << c.node;
  }
  EXPECT_EQ(resources_->postGraph->nodeCount(), 16);
  EXPECT_EQ(resources_->marchGraph->nodeCount(), 9);
  EXPECT_EQ(resources_->postGraph->node(scenes::kPostCompositeNode).outputCount(), 0) << "draws to the screen";
  EXPECT_EQ(resources_->marchGraph->node(scenes::kMarchFinalNode).outputCount(), 0) << "draws where bound";
}

TEST_F(MainSceneTest, EachMarchPassSeesItsOwnPassFlagAndIndex) {
  auto main = scene(kMarch);
  for (bool capture : {false, true}) {
    const float flag = capture ? 1.0f : 0.0f;
    const struct {
      int node;
      float expectedFlag;
    } passes[] = {{scenes::kMarchCoarseNode, flag}, {scenes::kMarchPrimaryNode, flag},
                  {scenes::kMarchReflectionNode, 1.0f}};
    const Rgba final = viewPixel(*main, capture);
    for (const auto& pass : passes) {
      gpu::PassNode& node = resources_->marchGraph->node(pass.node);
      for (int output = 0; output < node.outputCount(); ++output) {
        const Rgba seen = testsupport::texel(node.output(output), 0, 0, 0);
        EXPECT_EQ(seen.r, pass.expectedFlag) << "node " << pass.node << " capture " << capture;
        EXPECT_EQ(seen.g, static_cast<float>(pass.node)) << "passIndex of node " << pass.node;
      }
    }
    EXPECT_EQ(final.r, flag) << "the final pass, capture " << capture;
    EXPECT_EQ(final.g, static_cast<float>(scenes::kMarchFinalNode));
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
