// Quits during long GPU work. Where the show watches for a quit
// (platform::watchingForQuit), a pending one (a signal, Escape, a close) ends
// the process with status 0 between two nodes of a render graph.
//
// GL runs a node's work after the calls that queue it have returned, so a
// check between nodes would only see a quit once a slow GPU has caught up,
// seconds later. Each node therefore leaves a fence, and the node before it
// is awaited in short slices with a check between them: one node stays queued
// meanwhile, so the GPU is never idle, and where it keeps up the fence has
// signalled and nothing waits. A software renderer blocks in the node's own
// next call until its work is done, where no check can run; a node that has
// not run yet, or whose work took long the last time, is therefore flushed
// and awaited right after its draws.
#pragma once

#include <GL/gl.h>
#include <GL/glext.h>

#include <chrono>
#include <vector>

namespace gpu {

// One per render graph, around each node it runs.
class QuitChecks {
 public:
  QuitChecks() = default;
  ~QuitChecks();
  QuitChecks(const QuitChecks&) = delete;
  QuitChecks& operator=(const QuitChecks&) = delete;

  void beginNode(int index);
  // Ends the process when a quit is pending. The last node's work is awaited
  // after the next run's first node, so the next frame can be queued.
  void endNode();

  // Called by the running node once its draws are queued (drawsQueued).
  void queued();

 private:
  struct Work {
    int node = -1;
    GLsync fence = nullptr;
    bool queued = false;
    std::chrono::steady_clock::time_point queuedAt;
  };

  void await(Work& work);
  void forget(Work& work);

  // Per node: its work took long the last time it was seen done (true until
  // it has been).
  std::vector<bool> slow_;
  Work current_;
  Work previous_;
};

// Called by a node right after its draws are queued, before anything that
// might wait for them. Does nothing outside a graph or where nobody watches.
void drawsQueued();

}  // namespace gpu
