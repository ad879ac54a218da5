/*
 * Keeps the render graph as a vector of owned pass nodes whose index is their run order. Each add
 * chains the new node to the outputs of the node before it, and connect then rewires single units.
 * A frame calls beginGraph, which resizes on a screen-size change and begins node 0 for the scene,
 * then executeGraph, which ends node 0 and runs nodes 1 onward.
 */
#include "gpu/RenderGraph.h"

#include <algorithm>

#include "gpu/ScreenSize.h"
#include "platform/GlEntryPoints.h"

namespace gpu {

namespace {

// Zero and negatives are not powers of two; for 12, 12 & 11 = 8 gives false, while 8 & 7 = 0 gives
// true.
bool powerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

int smallSideLike(int full, std::span<const float> scales) {
  // Tries each side from 2 upward and returns the first that matches for every scale; when no side
  // below `full` does, `full` is returned.
  for (int side = 2; side < full; ++side) {
    const bool alike = std::all_of(scales.begin(), scales.end(), [&](float scale) {
      const int atFull = scaledSize(full, scale);
      const int small = scaledSize(side, scale);
      return powerOfTwo(small) == powerOfTwo(atFull) && (small >= 2) == (atFull >= 2);
    });
    if (alike) return side;
  }
  return full;
}

}  // namespace

ScreenSize smallSizeLike(ScreenSize full, std::span<const float> scales) {
  return {smallSideLike(full.width, scales), smallSideLike(full.height, scales)};
}

RenderGraph::RenderGraph(PassContext& context, int entryOutputCount, bool entryMipmaps)
    : context_(context), width_(screenSize().width), height_(screenSize().height) {
  nodes_.push_back(
      std::make_unique<ProgramPass>(context_, width_, height_, 0, 1.0f, entryOutputCount, entryMipmaps));
}

NodeHandle RenderGraph::add(std::unique_ptr<PassNode> node) {
  nodes_.push_back(std::move(node));
  // Chaining: the new node takes the outputs of the node added just before it as its inputs.
  if (nodes_.size() > 1) nodes_.back()->appendOutputsOf(*nodes_[nodes_.size() - 2]);
  return {nodeCount() - 1};
}

NodeHandle RenderGraph::addProgramPass(int program, float scale, int outputCount, bool mipmaps) {
  // The marker is stored as program 0; addProgramlessPass records the programless state in a
  // separate flag.
  const int stored = program == PROGRAMLESS ? 0 : program;
  return add(std::make_unique<ProgramPass>(context_, width_, height_, stored, scale, outputCount, mipmaps));
}

NodeHandle RenderGraph::addProgramlessPass(float scale, int outputCount) {
  const NodeHandle added = addProgramPass(PROGRAMLESS, scale, outputCount, false);
  // The cast holds because addProgramPass always creates a ProgramPass.
  static_cast<ProgramPass&>(node(added)).programless = true;
  return added;
}

NodeHandle RenderGraph::addNode(std::unique_ptr<PassNode> node) { return add(std::move(node)); }

void RenderGraph::connect(NodeHandle from, int output, NodeHandle to, int unit) {
  node(to).setInput(unit, node(from).output(output));
}

void RenderGraph::clearInputs(NodeHandle handle) { node(handle).clearInputs(); }

std::vector<int> RenderGraph::programs() const {
  std::vector<int> used;
  // Node 0 never runs.
  for (size_t i = 1; i < nodes_.size(); ++i) {
    for (int program : nodes_[i]->programsDrawn()) {
      // A linear search keeps programs in first-seen order and drops repeats.
      if (std::find(used.begin(), used.end(), program) == used.end()) used.push_back(program);
    }
  }
  return used;
}

void RenderGraph::beginGraph() {
  resizeGraph();
  nodes_[0]->beginNode();
}

void RenderGraph::executeGraph(float time, int endNode) {
  // Node 0's target is ended before any later node runs and samples it.
  nodes_[0]->endNode();
  // With 5 nodes and endNode 3, this runs nodes 1 and 2 only.
  const int count = std::min({nodeCount(), kMaxExecutedNodes, endNode});
  for (int i = 1; i < count; ++i) {
    quitChecks_.beginNode(i);
    if (nodeObserver) nodeObserver(i, true);
    nodes_[static_cast<size_t>(i)]->execute(time, i);
    if (nodeObserver) nodeObserver(i, false);
    quitChecks_.endNode();
  }
}

void RenderGraph::resizeGraph() {
  const ScreenSize size = screenSize();
  // An unchanged size returns here, so calling this every frame costs two comparisons.
  if (size.width == width_ && size.height == height_) return;
  for (auto& each : nodes_) each->resize(size.width, size.height);
  width_ = size.width;
  height_ = size.height;
}

void RenderGraph::setNodeUniform1f(NodeHandle handle, GLint location, float value) {
  const int program = node(handle).programIndex();
  if (!context_.programs.hasUniform(program, location)) return;
  // glUniform writes to the current program, so the node's program is made current first.
  context_.programs.useProgram(program);
  gl::Uniform1f(location, value);
}

void RenderGraph::setNodeProgram(NodeHandle handle, int program) { node(handle).setProgram(program); }

void RenderGraph::setNodePassFlag(NodeHandle handle, float value) {
  // The dynamic_cast yields null for other node kinds, which are then skipped.
  if (auto* pass = dynamic_cast<ProgramPass*>(&node(handle))) pass->setPassFlag(value);
}

void RenderGraph::setNodePixelClasses(NodeHandle handle, const std::optional<PixelClasses>& classes) {
  if (auto* pass = dynamic_cast<ProgramPass*>(&node(handle))) pass->setPixelClasses(classes);
}

}  // namespace gpu
