// An ordered list of pass nodes that turns what a scene draws into node 0's
// target into the final picture. Every added node receives the outputs of
// the node added before it as inputs, on units 0, 1, ...; further edges name
// the unit they feed.
#pragma once

#include <GL/gl.h>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "gpu/PassNode.h"
#include "gpu/QuitChecks.h"
#include "gpu/ScreenSize.h"

namespace gpu {

// Program index meaning "no program yet" to the add operations.
inline constexpr int PROGRAMLESS = 31337;

// Nodes at this index and beyond never run.
inline constexpr int kMaxExecutedNodes = 9999;

// The smallest screen size at which the targets of nodes at the given scales
// look to the driver as they do at `full`: each scaled side is at least 2
// where it is at `full`, and a power of two exactly where it is at `full`.
// llvmpipe keys the code it generates for a draw on that, the formats and the
// states, not on the sizes themselves; so code generated for draws at the
// small size serves the same draws at `full`. `full` when no smaller size
// keeps all of it.
ScreenSize smallSizeLike(ScreenSize full, std::span<const float> scales);

// A node of a graph, as its add operation returned it. The index is the
// node's place in the run order; owners keep handles rather than counting.
struct NodeHandle {
  int index = 0;
  bool operator==(const NodeHandle&) const = default;
};

class RenderGraph {
 public:
  // Takes the current screen size and adds node 0, the entry node: a
  // ProgramPass with program 0 and scale 1 that is never executed.
  RenderGraph(PassContext& context, int entryOutputCount, bool entryMipmaps);

  // The entry node (node 0), which the scene draws into.
  NodeHandle entry() const { return {0}; }
  // Each add appends with chaining and returns the new node.
  NodeHandle addProgramPass(int program, float scale, int outputCount, bool mipmaps);
  NodeHandle addProgramlessPass(float scale, int outputCount);
  NodeHandle addNode(std::unique_ptr<PassNode> node);

  // Feeds output `output` of `from` to texture unit `unit` of `to`: replaces
  // the input on that unit, or adds one when `unit` is the next free unit. A
  // unit beyond that would leave a unit without a texture: std::out_of_range.
  void connect(NodeHandle from, int output, NodeHandle to, int unit);
  void clearInputs(NodeHandle node);
  PassNode& node(NodeHandle handle) { return node(handle.index); }
  PassNode& node(int index) { return *nodes_[static_cast<size_t>(index)]; }
  const PassNode& node(int index) const { return *nodes_[static_cast<size_t>(index)]; }
  int nodeCount() const { return static_cast<int>(nodes_.size()); }

  // The table programs the nodes that run draw with (not node 0's), each
  // once, in node order; nodes made without a program add none, as their
  // owner chooses it.
  std::vector<int> programs() const;

  // Resizes when the screen size changed, then begins node 0's target.
  void beginGraph();
  // Ends node 0, then runs nodes 1, 2, ... in order, those before `endNode`
  // only when given. In the show a pending quit ends the process between two
  // nodes (QuitChecks).
  void executeGraph(float time, int endNode = kMaxExecutedNodes);
  // Calls resize on every node, in index order, when the screen size differs
  // from the size the nodes were last sized for.
  void resizeGraph();

  // Writes the uniform into the node's program when it has the location,
  // leaving that program current.
  void setNodeUniform1f(NodeHandle node, GLint location, float value);
  void setNodeProgram(NodeHandle node, int program);
  // The node's own value for location 1001; nodes of other kinds than
  // ProgramPass have none and ignore it.
  void setNodePassFlag(NodeHandle node, float value);
  // The pixel classes a ProgramPass draws (see PixelClasses); other kinds
  // ignore them.
  void setNodePixelClasses(NodeHandle node, const std::optional<PixelClasses>& classes);

  int width() const { return width_; }
  int height() const { return height_; }

  // Told before (true) and after (false) each node runs; for profiling tools.
  std::function<void(int node, bool starting)> nodeObserver;

 private:
  NodeHandle add(std::unique_ptr<PassNode> node);

  PassContext& context_;
  int width_;
  int height_;
  std::vector<std::unique_ptr<PassNode>> nodes_;
  QuitChecks quitChecks_;
};

}  // namespace gpu
