// The ray-marched world: the scene that draws the show. Its two render graphs
// are shared by every main scene: the march graph draws the lit world in four
// passes of the scene's ray-march program, the post graph adds particles,
// feedback and the post-processing chain and writes the screen.
#pragma once

#include <GL/gl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "gpu/PassNode.h"
#include "gpu/RenderGraph.h"
#include "scenes/LightRig.h"
#include "scenes/MarchVariants.h"
#include "scenes/PostVariants.h"
#include "scenes/ReflectionProbe.h"
#include "shaders/ShowUniforms.h"
#include "timeline/ParameterStore.h"
#include "timeline/Timeline.h"

namespace gpu {
class ParticlePass;
}

namespace scenes {

// Setting keys a main scene reads.
inline constexpr int32_t kProbeIndexSetting = 1;
inline constexpr int32_t kMarchProgramSetting = 3;
inline constexpr int32_t kParticleProgramSetting = 4;

// The nodes of the post graph that the scene addresses after building it.
struct PostGraphNodes {
  gpu::NodeHandle particles;
  gpu::NodeHandle feedback;
  gpu::NodeHandle spectral;
  gpu::NodeHandle composite;
  // The Gaussian passes that blur along y.
  std::array<gpu::NodeHandle, 3> verticalBlurs{};
};

// The nodes of the march graph that the scene addresses after building it.
struct MarchGraphNodes {
  gpu::NodeHandle coarse;
  gpu::NodeHandle primary;
  gpu::NodeHandle reflection;
  gpu::NodeHandle pyramid;
  gpu::NodeHandle final;
  // The nodes that run the march program, in the order of kMarchPasses.
  std::array<gpu::NodeHandle, 4> passes() const { return {coarse, primary, reflection, final}; }
};

// The pass each of MarchGraphNodes::passes() runs as (its passIndex).
inline constexpr int kMarchPasses[4] = {shaders::march_pass::coarse, shaders::march_pass::primary,
                                        shaders::march_pass::reflection, shaders::march_pass::final};

// The units on which the march view binds the caption layers for the passes.
inline constexpr GLenum kCaptionUnits[2] = {GL_TEXTURE7, GL_TEXTURE30};

// Uniforms the scene writes itself. Every march program takes its time from
// the march library, so one program's constant serves them all.
inline constexpr GLint kMarchTimeLocation = shaders::uniforms::marchWorld::time;
static_assert(shaders::uniforms::marchBlock::time == kMarchTimeLocation);
inline constexpr GLint kBlurDirectionLocation = shaders::uniforms::gaussianBlur::direction;
inline constexpr GLint kCompositeTimeLocation = shaders::uniforms::composite::time;

// What the main scenes share and the show's context owns: the graphs, the
// probes and what the passes read.
struct SceneResources {
  gpu::PassContext& passes;
  timeline::Timeline& timeline;
  timeline::ParameterStore& parameters;
  ProbeSet probes;
  std::unique_ptr<gpu::RenderGraph> postGraph;
  std::unique_ptr<gpu::RenderGraph> marchGraph;
  LightRigImage lightRig{};
  // What the march program's variants serve: the whole show's needs, grown
  // by any frame that needs more, and the program they were found for (-1:
  // none yet).
  MarchFrameNeeds marchNeeds{};
  int marchNeedsProgram = -1;
  // The variants the march passes ran last, for those needs.
  std::array<int, 4> marchVariants{};
  // The final pass's pixel classes for those needs.
  std::optional<gpu::PixelClasses> finalClasses{};
  PostVariants postVariants{};
  // The graphs' nodes that the scene addresses, set where the graphs are built.
  PostGraphNodes postNodes{};
  MarchGraphNodes marchNodes{};
};

// Every scale (full size over target size) that a node of either graph has.
inline constexpr float kGraphScales[] = {1.0f, 2.0f, 4.0f, 8.0f, 32.0f};

// The graphs at the current screen size, with their nodes and edges; the
// nodes the scene addresses go to `nodes` when given.
std::unique_ptr<gpu::RenderGraph> buildPostGraph(gpu::PassContext& passes, PostGraphNodes* nodes = nullptr);
std::unique_ptr<gpu::RenderGraph> buildMarchGraph(gpu::PassContext& passes, MarchGraphNodes* nodes = nullptr);

class MainScene : public timeline::Scene {
 public:
  explicit MainScene(SceneResources& resources) : resources_(resources) {}

  // Reads the march program setting and builds whichever graph is missing.
  void init() override;
  // The particle simulation starts over with the scene's update program.
  void enter() override;
  // Camera update, the world into the post graph's entry, the post graph to
  // the screen framebuffer.
  void render(float localTime, float showTime) override;
  // The first half of `render`: camera update, then the world into the post
  // graph's entry target, which is left begun.
  void renderWorld(float localTime, float showTime);
  // The world through the march graph into the framebuffer bound now.
  void renderView(float localTime, float showTime, bool capture) override;
  // The first half of `render` alone, leaving nothing a later render sees:
  // the post graph's entry target is ended and the march passes' cost map
  // cleared. A world-only frame (app::FrameDraw::WorldOnly); the start-up
  // also draws it at a small size so that the driver generates the march
  // passes' code before the full-size targets exist.
  void renderWorldAlone(float localTime, float showTime);
  // `render` over the world image that the last render left in the post
  // graph's entry target, without drawing the world again: for a render that
  // would draw the same world (the start-up's warm-up renders all draw at one
  // time and frame). The march graph is the bulk of a frame's cost. With
  // `historyOnly`, of the post graph only the nodes whose results a later
  // render reads run: the particles and the feedback history.
  void renderOverLastWorld(float localTime, float showTime, bool historyOnly);

  // Program index of the ray-march program; -1 until `init` reads it.
  int32_t marchProgram = -1;

  gpu::ParticlePass& particlePass() const;

 private:
  bool hasMarchProgram() const;

  SceneResources& resources_;
  bool reuseWorld_ = false;
  int postEndNode_ = gpu::kMaxExecutedNodes;
};

}  // namespace scenes
