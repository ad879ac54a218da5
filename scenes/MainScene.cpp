#include "scenes/MainScene.h"

#include <iterator>

#include "gpu/CostMap.h"
#include "gpu/FeedbackPass.h"
#include "gpu/ParticlePass.h"
#include "gpu/ReflectionPyramidPass.h"
#include "gpu/ScreenSize.h"
#include "platform/GlEntryPoints.h"
#include "platform/Window.h"
#include "scenes/Camera.h"
#include "scenes/MarchVariants.h"

namespace scenes {

namespace {

struct Edge {
  int source;
  int destination;
  int output;
};

void connectAll(gpu::RenderGraph& graph, std::initializer_list<Edge> edges) {
  for (const Edge& edge : edges) graph.connect(edge.source, edge.destination, edge.output);
}

constexpr GLenum kCaptionUnits[2] = {GL_TEXTURE7, GL_TEXTURE30};
// The Gaussian passes that blur along y, by node.
constexpr int kVerticalBlurNodes[3] = {8, 10, 12};

// Calls `visit` with every program the march passes draw: each pass's
// variant and the final pass's classifiers and class programs.
template <typename Visit>
void forEachMarchVariant(const SceneResources& resources, Visit visit) {
  for (int variant : resources.marchVariants) visit(variant);
  if (!resources.finalClasses) return;
  for (int variant : resources.finalClasses->classifiers) visit(variant);
  for (int variant : resources.finalClasses->programs) visit(variant);
}

void bindCaptionArray(GLenum unit, GLuint captions) {
  gl::ActiveTexture(unit);
  glBindTexture(GL_TEXTURE_2D_ARRAY, captions);
  gl::ActiveTexture(GL_TEXTURE0);
}

}  // namespace

std::unique_ptr<gpu::RenderGraph> buildPostGraph(gpu::PassContext& passes) {
  auto graph = std::make_unique<gpu::RenderGraph>(passes, 2, true);
  gpu::RenderGraph& g = *graph;
  g.addNode(std::make_unique<gpu::ParticlePass>(passes));  // 1
  g.addNode(std::make_unique<gpu::FeedbackPass>(passes));  // 2
  g.addProgramPass(18, 1, 2, false);                       // 3: depth of field
  g.addProgramPass(19, 1, 1, false);                       // 4: depth of field, captions
  g.addProgramPass(2, 1, 1, true);                         // 5: spectral displacement
  g.addProgramPass(6, 1, 1, true);                         // 6: radial blur
  g.addProgramPass(8, 1, 1, false);                        // 7-12: bloom blurs
  g.addProgramPass(9, 1, 1, true);
  g.addProgramPass(10, 8, 1, false);
  g.addProgramPass(11, 8, 1, true);
  g.addProgramPass(12, 32, 1, false);
  g.addProgramPass(13, 32, 1, false);
  g.addProgramPass(20, 4, 1, false);  // 13: lens ghosts
  g.addProgramPass(16, 4, 1, false);  // 14: streak
  g.addProgramPass(17, 1, 0, false);  // 15: composite, to the screen
  g.clearInputs(kPostFeedbackNode);
  connectAll(g, {{0, 2, 0},
                 {4, 5, 0},
                 {2, 3, 0},
                 {1, 4, 0},
                 {8, 13, 0},
                 {10, 13, 0},
                 {6, 14, 0},
                 {5, 15, 0},
                 {6, 15, 0},
                 {8, 15, 0},
                 {10, 15, 0},
                 {12, 15, 0},
                 {0, 15, 0},
                 {13, 15, 0}});
  return graph;
}

std::unique_ptr<gpu::RenderGraph> buildMarchGraph(gpu::PassContext& passes) {
  auto graph = std::make_unique<gpu::RenderGraph>(passes, 1, false);
  gpu::RenderGraph& g = *graph;
  g.addProgramlessPass(8, 1);   // 1: coarse distances
  g.addProgramlessPass(1, 4);   // 2: primary pass, the geometry buffer
  g.addProgramPass(21, 2, 1, false);  // 3: occlusion
  g.addProgramPass(22, 2, 1, false);  // 4: occlusion upsampling
  g.addProgramlessPass(2, 1);   // 5: reflections
  g.addProgramPass(3, 2, 1, false);   // 6: bright-pixel clamp
  g.addNode(std::make_unique<gpu::ReflectionPyramidPass>(passes, 2.0f));  // 7
  g.addProgramlessPass(1, 0);   // 8: final shading, into the bound framebuffer
  for (int node : {5, 7, 8, 3}) g.clearInputs(node);
  connectAll(g, {{2, 3, 0},
                 {2, 3, 1},
                 {2, 4, 0},
                 {2, 4, 1},
                 {2, 5, 0},
                 {2, 5, 1},
                 {6, 7, 0},
                 {2, 7, 1},
                 {2, 7, 0},
                 {2, 7, 2},
                 {2, 8, 0},
                 {2, 8, 1},
                 {2, 8, 2},
                 {2, 8, 3},
                 {7, 8, 0},
                 {4, 8, 0},
                 {3, 8, 0}});
  for (int node : kMarchPassNodes) g.node(node).sendsIndex = true;
  return graph;
}

void MainScene::init() {
  const int32_t program = setting(kMarchProgramSetting);
  if (program != -1) marchProgram = program;
  if (!resources_.postGraph) resources_.postGraph = buildPostGraph(resources_.passes);
  if (!resources_.marchGraph) resources_.marchGraph = buildMarchGraph(resources_.passes);
}

gpu::ParticlePass& MainScene::particlePass() const {
  return static_cast<gpu::ParticlePass&>(resources_.postGraph->node(kPostParticleNode));
}

void MainScene::enter() {
  gpu::ParticlePass& particles = particlePass();
  particles.setUpdateProgram(setting(kParticleProgramSetting));
  particles.markUninitialised();
}

void MainScene::renderWorld(float localTime, float showTime) {
  updateCamera(resources_.parameters, resources_.timeline.timelineTime);
  gl::BindFramebuffer(GL_FRAMEBUFFER, platform::screenFramebuffer());
  glClearColor(0.0f, 0.0f, 1.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  resources_.postGraph->beginGraph();
  renderView(localTime, showTime, false);
}

void MainScene::render(float localTime, float showTime) {
  renderWorld(localTime, showTime);
  // The march passes' cost-map maxima must be visible to the composite.
  gl::MemoryBarrier(GL_SHADER_IMAGE_ACCESS_BARRIER_BIT);
  gpu::RenderGraph& post = *resources_.postGraph;

  gpu::ProgramLibrary& programs = resources_.passes.programs;
  resources_.postVariants.apply(post, programs, resources_.timeline, resources_.parameters);
  for (int node : kVerticalBlurNodes) {
    const int program = post.node(node).programIndex();
    if (!programs.hasUniform(program, kBlurDirectionLocation)) continue;
    programs.useProgram(program);
    gl::Uniform2f(kBlurDirectionLocation, 0.0f, 1.0f);
  }
  gl::UseProgram(0);
  post.setNodeUniform1f(kPostCompositeNode, 0, localTime);
  post.setNodeUniform1f(kPostSpectralNode, 0, localTime);
  post.executeGraph(localTime, postEndNode_);
  // The composite has shown this frame's costs; the next frame starts at zero.
  gpu::clearCostMap(programs);
}

bool MainScene::hasMarchProgram() const {
  // Indices past the program table count as none rather than reading outside it.
  return marchProgram >= 0 && marchProgram != gpu::kNoProgram &&
         marchProgram < resources_.passes.programs.programCount();
}

void MainScene::renderOverLastWorld(float localTime, float showTime, bool historyOnly) {
  reuseWorld_ = true;
  // The particles and the feedback come first in the post graph; every later
  // node reads only what this render's earlier nodes wrote.
  static_assert(kPostParticleNode == 1 && kPostFeedbackNode == 2);
  postEndNode_ = historyOnly ? kPostFeedbackNode + 1 : gpu::kMaxExecutedNodes;
  render(localTime, showTime);
  reuseWorld_ = false;
  postEndNode_ = gpu::kMaxExecutedNodes;
}

void MainScene::renderView(float localTime, float /*showTime*/, bool capture) {
  gpu::RenderGraph& march = *resources_.marchGraph;
  march.resizeGraph();
  const gpu::ScreenSize screen = gpu::screenSize();
  glViewport(0, 0, screen.width, screen.height);
  // The clears and the march graph are all that touch the world image; the
  // rest (variants, uniforms, bindings) runs as in any frame.
  if (!reuseWorld_) {
    glClearColor(0.2f, 0.4f, 0.6f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  if (!hasMarchProgram()) return;

  gpu::ProgramLibrary& programs = resources_.passes.programs;
  const int program = marchProgram;
  const ReflectionProbe* probe = resources_.probes.probeAt(setting(kProbeIndexSetting));
  bindProbe(probe != nullptr ? *probe : resources_.probes.defaultProbe);
  // Each pass runs the program's variant for it (the program itself when it
  // has none) and uploads its bound values; the values the scene writes itself
  // go to each of them here.
  bool variantsChanged = false;
  if (resources_.marchNeedsProgram != program) {
    resources_.marchNeeds = showNeeds(programs, program, resources_.timeline, resources_.parameters);
    resources_.marchNeedsProgram = program;
    variantsChanged = true;
  }
  // A value pinned outside the timeline can ask for more; the needs only grow.
  const MarchFrameNeeds needs = resources_.marchNeeds.unitedWith(frameNeeds(programs, program, resources_.parameters));
  if (variantsChanged || !(needs == resources_.marchNeeds)) {
    resources_.marchNeeds = needs;
    for (size_t i = 0; i < std::size(kMarchPassNodes); ++i) {
      resources_.marchVariants[i] = marchVariant(programs, program, kMarchPassNodes[i], needs);
    }
    resources_.finalClasses = finalPassClasses(programs, program, needs);
  }
  for (size_t i = 0; i < std::size(kMarchPassNodes); ++i) {
    march.setNodeProgram(kMarchPassNodes[i], resources_.marchVariants[i]);
  }
  march.setNodePixelClasses(kMarchFinalNode, resources_.finalClasses);
  forEachMarchVariant(resources_, [&](int variant) {
    programs.useProgram(variant);
    if (programs.hasUniform(variant, kMarchTimeLocation)) gl::Uniform1f(kMarchTimeLocation, localTime);
    if (programs.hasUniform(variant, gpu::kFrameCounterLocation)) {
      gl::Uniform1i(gpu::kFrameCounterLocation, static_cast<GLint>(resources_.timeline.frameCounter));
    }
    if (probe != nullptr && programs.hasUniform(variant, kProbePositionLocation)) {
      gl::Uniform3fv(kProbePositionLocation, 1, probe->position.data());
    }
  });
  const GLuint captions = resources_.passes.captions();
  bindCaptionArray(kCaptionUnits[0], captions);
  bindCaptionArray(kCaptionUnits[1], captions);
  programs.bindSharedImage0();
  programs.bindSharedImage1();
  resources_.lightRig.update(programs, program, resources_.parameters);

  const float captureFlag = capture ? 1.0f : 0.0f;
  march.setNodePassFlag(kMarchFinalNode, captureFlag);
  march.setNodePassFlag(kMarchReflectionNode, 1.0f);
  march.setNodePassFlag(kMarchCoarseNode, captureFlag);
  march.setNodePassFlag(kMarchPrimaryNode, captureFlag);

  if (reuseWorld_) return;
  glClearColor(1.0f, 1.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  march.beginGraph();
  march.executeGraph(localTime);
}

}  // namespace scenes
