/*
 * Builds the two render graphs a main scene uses and drives them each frame: the march graph draws
 * the world, then the post graph filters and composites it. `init` builds each graph once into the
 * shared scene resources. `render` runs renderWorld (camera update, clear, post-graph begin,
 * renderView), uploads post uniforms, runs the post graph and then clears the cost map. renderView
 * re-derives the march program's variants only when its program or needs change, uploads per-frame
 * uniforms to each variant and runs the march graph unless the last world is reused, which
 * renderOverLastWorld asks for through reuseWorld_ and postEndNode_.
 */
#include "scenes/MainScene.h"

#include <algorithm>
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

// Calls `visit` with every program the march passes draw: each pass's
// variant and the final pass's classifiers and class programs.
template <typename Visit>
void forEachMarchVariant(const SceneResources& resources, Visit visit) {
  for (int variant : resources.marchVariants) visit(variant);
  // Without pixel classes for the final pass only the per-pass variants are visited.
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

std::unique_ptr<gpu::RenderGraph> buildPostGraph(gpu::PassContext& passes, PostGraphNodes* nodes) {
  namespace program = gpu::program;
  namespace sampler = shaders::samplers;
  auto graph = std::make_unique<gpu::RenderGraph>(passes, 2, true);
  gpu::RenderGraph& g = *graph;
  const gpu::NodeHandle scene = g.entry();
  // renderOverLastWorld stops the graph right after the higher of the particle and feedback
  // indices, so these two nodes must stay ahead of every other node.
  const gpu::NodeHandle particles = g.addNode(std::make_unique<gpu::ParticlePass>(passes));
  const gpu::NodeHandle feedback = g.addNode(std::make_unique<gpu::FeedbackPass>(passes));
  const gpu::NodeHandle focus = g.addProgramPass(program::bokehFirst, 1, 2, false);
  const gpu::NodeHandle focusAndCaptions = g.addProgramPass(program::bokehSecond, 1, 1, false);
  const gpu::NodeHandle spectral = g.addProgramPass(program::spectralDisplacement, 1, 1, true);
  const gpu::NodeHandle radial = g.addProgramPass(program::radialBlur, 1, 1, true);
  g.addProgramPass(program::bloomFullX, 1, 1, false);
  const gpu::NodeHandle bloomFull = g.addProgramPass(program::bloomFullY, 1, 1, true);
  g.addProgramPass(program::bloomEighthX, 8, 1, false);
  const gpu::NodeHandle bloomEighth = g.addProgramPass(program::bloomEighthY, 8, 1, true);
  g.addProgramPass(program::bloomThirtySecondX, 32, 1, false);
  const gpu::NodeHandle bloomThirtySecond = g.addProgramPass(program::bloomThirtySecondY, 32, 1, false);
  const gpu::NodeHandle ghosts = g.addProgramPass(program::lensGhosts, 4, 1, false);
  const gpu::NodeHandle streak = g.addProgramPass(program::streak, 4, 1, false);
  const gpu::NodeHandle composite = g.addProgramPass(program::composite, 1, 0, false);

  // Each node has the outputs of the one before it on units 0, 1, ...; these
  // edges add or replace units. Units that no sampler of the program names
  // are fed all the same, as the graph always has.
  g.clearInputs(feedback);
  g.connect(scene, 0, feedback, sampler::feedbackCopy::source);
  g.connect(focusAndCaptions, 0, spectral, sampler::spectralDisplacement::image);
  g.connect(feedback, 0, focus, 2);
  g.connect(particles, 0, focusAndCaptions, sampler::bokehSecond::overlay);
  g.connect(bloomFull, 0, ghosts, 1);
  g.connect(bloomEighth, 0, ghosts, sampler::lensGhosts::fine);
  g.connect(radial, 0, streak, sampler::streak::image);
  g.connect(spectral, 0, composite, 1);
  g.connect(radial, 0, composite, sampler::composite::mainImage);
  g.connect(bloomFull, 0, composite, sampler::composite::bloomFull);
  g.connect(bloomEighth, 0, composite, sampler::composite::bloomEighth);
  g.connect(bloomThirtySecond, 0, composite, sampler::composite::bloomThirtySecond);
  // Unit 6 of the composite gets the untouched scene image alongside the filtered results.
  g.connect(scene, 0, composite, 6);
  g.connect(ghosts, 0, composite, sampler::composite::ghosts);
  // These are the nodes looked up later: particles for particlePass, particles and feedback for
  // the early stop, the composite for its time uniform and the second pass of each bloom pair for
  // its direction.
  if (nodes != nullptr) *nodes = {particles, feedback, spectral, composite, {bloomFull, bloomEighth, bloomThirtySecond}};
  return graph;
}

std::unique_ptr<gpu::RenderGraph> buildMarchGraph(gpu::PassContext& passes, MarchGraphNodes* nodes) {
  namespace program = gpu::program;
  namespace sampler = shaders::samplers;
  // The march passes read their inputs by unit; the library names them.
  namespace march = shaders::samplers::marchWorld;
  auto graph = std::make_unique<gpu::RenderGraph>(passes, 1, false);
  gpu::RenderGraph& g = *graph;
  const gpu::NodeHandle coarse = g.addProgramlessPass(8, 1);
  const gpu::NodeHandle primary = g.addProgramlessPass(1, 4);  // the geometry buffer
  const gpu::NodeHandle occlusion = g.addProgramPass(program::occlusion, 2, 1, false);
  const gpu::NodeHandle smoothOcclusion = g.addProgramPass(program::occlusionUpsample, 2, 1, false);
  const gpu::NodeHandle reflection = g.addProgramlessPass(2, 1);
  const gpu::NodeHandle clamp = g.addProgramPass(program::fireflyClamp, 2, 1, false);
  const gpu::NodeHandle pyramid = g.addNode(std::make_unique<gpu::ReflectionPyramidPass>(passes, 2.0f));
  const gpu::NodeHandle shading = g.addProgramlessPass(1, 0);  // into the bound framebuffer
  // The reflection, pyramid, shading and occlusion nodes read only the edges below;
  // smoothOcclusion and clamp also keep the previous node's output (occlusion, reflection) from
  // the default chain.
  for (gpu::NodeHandle node : {reflection, pyramid, shading, occlusion}) g.clearInputs(node);
  g.connect(primary, 0, occlusion, sampler::occlusion::colourDepth);
  g.connect(primary, 1, occlusion, sampler::occlusion::normals);
  g.connect(primary, 0, smoothOcclusion, sampler::occlusionUpsample::colourDepth);
  g.connect(primary, 1, smoothOcclusion, sampler::occlusionUpsample::normals);
  g.connect(primary, 0, reflection, march::input0);
  g.connect(primary, 1, reflection, march::input1);
  g.connect(clamp, 0, pyramid, sampler::pyramidLevel::colourLevel);
  g.connect(primary, 1, pyramid, sampler::pyramidLevel::normalLevel);
  g.connect(primary, 0, pyramid, sampler::pyramidLevel::distances);
  g.connect(primary, 2, pyramid, sampler::pyramidLevel::roughnesses);
  g.connect(primary, 0, shading, march::input0);
  g.connect(primary, 1, shading, march::input1);
  g.connect(primary, 2, shading, march::input2);
  g.connect(primary, 3, shading, march::input3);
  g.connect(pyramid, 0, shading, march::reflectionImage);
  g.connect(smoothOcclusion, 0, shading, march::blurredOcclusion);
  g.connect(occlusion, 0, shading, march::rawOcclusion);
  const MarchGraphNodes named{coarse, primary, reflection, pyramid, shading};
  const std::array<gpu::NodeHandle, 4> marchPasses = named.passes();
  // Each of the four nodes from passes() gets the pass index at the same position in kMarchPasses,
  // so the two must list the passes in the same order.
  for (size_t i = 0; i < marchPasses.size(); ++i) g.node(marchPasses[i]).passIndex = kMarchPasses[i];
  if (nodes != nullptr) *nodes = named;
  return graph;
}

void MainScene::init() {
  // A setting of -1 keeps whatever march program is already set.
  const int32_t program = setting(kMarchProgramSetting);
  if (program != -1) marchProgram = program;
  // The graphs live in the shared resources, so a later init reuses them and only reads the
  // program setting again.
  if (!resources_.postGraph) resources_.postGraph = buildPostGraph(resources_.passes, &resources_.postNodes);
  if (!resources_.marchGraph) resources_.marchGraph = buildMarchGraph(resources_.passes, &resources_.marchNodes);
}

gpu::ParticlePass& MainScene::particlePass() const {
  // The cast holds because buildPostGraph stores a ParticlePass at this node.
  return static_cast<gpu::ParticlePass&>(resources_.postGraph->node(resources_.postNodes.particles));
}

void MainScene::enter() {
  gpu::ParticlePass& particles = particlePass();
  // Entering the scene picks the particle update program from its setting and marks the particle
  // state for re-initialisation.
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
  // Only the second pass of each bloom pair is listed, so only those get the vertical direction
  // (0, 1), and only where the program declares the uniform.
  for (gpu::NodeHandle node : resources_.postNodes.verticalBlurs) {
    const int program = post.node(node).programIndex();
    if (!programs.hasUniform(program, kBlurDirectionLocation)) continue;
    programs.useProgram(program);
    gl::Uniform2f(kBlurDirectionLocation, 0.0f, 1.0f);
  }
  // Leaves no post program current before the graph runs.
  gl::UseProgram(0);
  post.setNodeUniform1f(resources_.postNodes.composite, kCompositeTimeLocation, localTime);
  // postEndNode_ normally lets every node run; renderOverLastWorld lowers it to stop after the
  // particles and the feedback.
  post.executeGraph(localTime, postEndNode_);
  // The composite has shown this frame's costs; the next frame starts at zero.
  gpu::clearCostMap(programs);
}

void MainScene::renderWorldAlone(float localTime, float showTime) {
  renderWorld(localTime, showTime);
  // Ends the entry target and runs no node.
  resources_.postGraph->executeGraph(localTime, 1);
  // The cost map is cleared as in render, so the next frame's costs start at zero.
  gpu::clearCostMap(resources_.passes.programs);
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
  const PostGraphNodes& nodes = resources_.postNodes;
  // Example: with particles at index 1 and feedback at 2 the end is 3, so only nodes below index 3
  // run; without historyOnly every node runs.
  postEndNode_ = historyOnly ? std::max(nodes.particles.index, nodes.feedback.index) + 1 : gpu::kMaxExecutedNodes;
  render(localTime, showTime);
  // Both members are put back so the next plain render draws the world and runs the whole post
  // graph.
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
  // Without a valid march program the world keeps the clear colour, and no variants, uniforms,
  // captions or rig are touched.
  if (!hasMarchProgram()) return;

  gpu::ProgramLibrary& programs = resources_.passes.programs;
  const int program = marchProgram;
  // An unknown probe index falls back to the default probe.
  const ReflectionProbe* probe = resources_.probes.probeAt(setting(kProbeIndexSetting));
  bindProbe(probe != nullptr ? *probe : resources_.probes.defaultProbe);
  // Each pass runs the program's variant for it (the program itself when it
  // has none) and uploads its bound values; the values the scene writes itself
  // go to each of them here.
  bool variantsChanged = false;
  // The show-wide needs (over timeline and parameters) are derived again only when the program
  // changes; later frames only merge their own needs into them.
  if (resources_.marchNeedsProgram != program) {
    resources_.marchNeeds = showNeeds(programs, program, resources_.timeline, resources_.parameters);
    resources_.marchNeedsProgram = program;
    variantsChanged = true;
  }
  // A value pinned outside the timeline can ask for more; the needs only grow.
  const MarchFrameNeeds needs = resources_.marchNeeds.unitedWith(frameNeeds(programs, program, resources_.parameters));
  // Variants and final-pass classes are rebuilt only on a program change or when this frame
  // widened the stored needs; otherwise the cached handles are reused.
  if (variantsChanged || !(needs == resources_.marchNeeds)) {
    resources_.marchNeeds = needs;
    for (size_t i = 0; i < std::size(kMarchPasses); ++i) {
      resources_.marchVariants[i] = marchVariant(programs, program, kMarchPasses[i], needs);
    }
    resources_.finalClasses = finalPassClasses(programs, program, needs);
  }
  const MarchGraphNodes& nodes = resources_.marchNodes;
  const std::array<gpu::NodeHandle, 4> passNodes = nodes.passes();
  for (size_t i = 0; i < passNodes.size(); ++i) march.setNodeProgram(passNodes[i], resources_.marchVariants[i]);
  march.setNodePixelClasses(nodes.final, resources_.finalClasses);
  // Time and frame counter go to every variant and class program that declares them, because each
  // is a separate program with its own uniform state.
  forEachMarchVariant(resources_, [&](int variant) {
    programs.useProgram(variant);
    if (programs.hasUniform(variant, kMarchTimeLocation)) gl::Uniform1f(kMarchTimeLocation, localTime);
    if (programs.hasUniform(variant, gpu::kFrameCounterLocation)) {
      gl::Uniform1i(gpu::kFrameCounterLocation, static_cast<GLint>(resources_.timeline.frameCounter));
    }
  });
  const GLuint captions = resources_.passes.captions();
  // Every caption unit gets the same array.
  for (GLenum unit : kCaptionUnits) bindCaptionArray(unit, captions);
  programs.bindSharedImage0();
  programs.bindSharedImage1();
  // Runs before the march graph so the shading reads this frame's rig on kLightRigUnit; it
  // restores the framebuffer and viewport it changed.
  resources_.lightRig.update(programs, program, resources_.parameters);

  // The final, coarse and primary passes get 1 only when capturing; the reflection pass always
  // gets 1.
  const float captureFlag = capture ? 1.0f : 0.0f;
  march.setNodePassFlag(nodes.final, captureFlag);
  march.setNodePassFlag(nodes.reflection, 1.0f);
  march.setNodePassFlag(nodes.coarse, captureFlag);
  march.setNodePassFlag(nodes.primary, captureFlag);

  // Reuse stops before this clear and the march draw, so the world image from the last full render
  // stays for the post graph.
  if (reuseWorld_) return;
  glClearColor(1.0f, 1.0f, 0.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  march.beginGraph();
  march.executeGraph(localTime);
}

}  // namespace scenes
