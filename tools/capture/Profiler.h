// --profile: GPU timestamps and process CPU time around every node of both
// render graphs and around the frame, printed on stdout.
#pragma once

#include <GL/gl.h>

#include <chrono>
#include <vector>

#include "gpu/RenderGraph.h"
#include "scenes/MainScene.h"

namespace capture {

class FrameProfile {
 public:
  // Watches the post and march graphs' nodes from here on.
  explicit FrameProfile(scenes::SceneResources& scene);

  void startFrame();
  // Waits for the frame's work, then prints a line per node and one for the frame.
  void endFrame();

 private:
  struct Mark {
    const char* graph;
    int node;
    bool starting;
    GLuint query;
    double work;  // process CPU time, ms
  };

  void watch(gpu::RenderGraph& graph, const char* name);
  void stamp(const char* graph, int node, bool starting);

  std::vector<Mark> marks_;
  std::chrono::steady_clock::time_point cpuStart_;
  double profilerTime_ = 0.0;  // ms spent in stamp() this frame
};

}  // namespace capture
