// An ordered list of pass nodes that turns what a scene draws into node 0's
// target into the final picture. Every added node receives the outputs of
// the node added before it as inputs; further edges are added explicitly.
#pragma once

#include <GL/gl.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "gpu/PassNode.h"
#include "gpu/QuitChecks.h"

namespace gpu {

// Program index meaning "no program yet" to the add operations.
inline constexpr int PROGRAMLESS = 31337;

// Nodes at this index and beyond never run.
inline constexpr int kMaxExecutedNodes = 9999;

class RenderGraph {
 public:
  // Takes the current screen size and adds node 0, the entry node: a
  // ProgramPass with program 0 and scale 1 that is never executed.
  RenderGraph(PassContext& context, int entryOutputCount, bool entryMipmaps);

  // Each add appends with chaining and returns the new node's index.
  int addProgramPass(int program, float scale, int outputCount, bool mipmaps);
  int addProgramlessPass(float scale, int outputCount);
  int addNode(std::unique_ptr<PassNode> node);

  // Appends output `output` of `source` to the inputs of `destination`.
  void connect(int source, int destination, int output);
  void clearInputs(int index);
  PassNode& node(int index) { return *nodes_[static_cast<size_t>(index)]; }
  int nodeCount() const { return static_cast<int>(nodes_.size()); }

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
  void setNodeUniform1f(int index, GLint location, float value);
  void setNodeProgram(int index, int program);
  // The node's own value for location 1001; nodes of other kinds than
  // ProgramPass have none and ignore it.
  void setNodePassFlag(int index, float value);
  // The pixel classes a ProgramPass draws (see PixelClasses); other kinds
  // ignore them.
  void setNodePixelClasses(int index, const std::optional<PixelClasses>& classes);

  int width() const { return width_; }
  int height() const { return height_; }

  // Told before (true) and after (false) each node runs; for profiling tools.
  std::function<void(int node, bool starting)> nodeObserver;

 private:
  int add(std::unique_ptr<PassNode> node);

  PassContext& context_;
  int width_;
  int height_;
  std::vector<std::unique_ptr<PassNode>> nodes_;
  QuitChecks quitChecks_;
};

}  // namespace gpu
