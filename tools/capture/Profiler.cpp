/*
 * FrameProfile hooks both render graphs so that every node start and end calls stamp, which
 * records a GPU timestamp query and the process CPU time as a Mark. startFrame clears the marks
 * and stamps the frame's own start with node -1. endFrame stamps the frame's end, waits for the
 * GPU, reads every query, and pairs each node's start with its end to print per-node times. Time
 * spent inside stamp is added up and taken off the frame's wall-clock time. Calls must run
 * startFrame, the frame's rendering, then endFrame, because endFrame treats the first and last
 * marks as the frame.
 */
#include "tools/capture/Profiler.h"

#include <ctime>
#include <cstdio>

#include "platform/GlEntryPoints.h"

namespace capture {

FrameProfile::FrameProfile(scenes::SceneResources& scene) {
  watch(*scene.postGraph, "post");
  watch(*scene.marchGraph, "march");
}

void FrameProfile::startFrame() {
  marks_.clear();
  cpuStart_ = std::chrono::steady_clock::now();
  profilerTime_ = 0.0;
  stamp("frame", -1, true);
}

void FrameProfile::endFrame() {
  stamp("frame", -1, false);
  glFinish();
  // The frame's own time on the main thread, without the marks' finishes.
  const double cpu =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - cpuStart_).count() - profilerTime_;
  // times[i] belongs to marks_[i]. GL_QUERY_RESULT would block until each result is ready, but the
  // glFinish above has already waited.
  std::vector<GLuint64> times(marks_.size());
  for (size_t i = 0; i < marks_.size(); ++i) gl::GetQueryObjectui64v(marks_[i].query, GL_QUERY_RESULT, &times[i]);
  // A starting mark pairs with the first later ending mark that has the same graph and node.
  // Graphs are compared by pointer, which works because each watch call passes one fixed name. The
  // frame's own marks (node -1) are skipped here and printed below.
  for (size_t i = 0; i + 1 < marks_.size(); ++i) {
    if (!marks_[i].starting || marks_[i].node < 0) continue;
    for (size_t j = i + 1; j < marks_.size(); ++j) {
      if (marks_[j].graph == marks_[i].graph && marks_[j].node == marks_[i].node && !marks_[j].starting) {
        std::printf("profile %s %d gpu=%.3f ms work=%.3f ms\n", marks_[i].graph, marks_[i].node,
                    static_cast<double>(times[j] - times[i]) / 1e6, marks_[j].work - marks_[i].work);
        break;
      }
    }
  }
  // front and back are the frame stamps from startFrame and endFrame. Timestamps are in
  // nanoseconds, so dividing by 1e6 gives ms.
  std::printf("profile frame gpu=%.3f ms cpu=%.3f ms work=%.3f ms\n",
              static_cast<double>(times.back() - times.front()) / 1e6, cpu, marks_.back().work - marks_.front().work);
  std::fflush(stdout);
  // Queries live for one frame only; each stamp generates a fresh one.
  for (const Mark& mark : marks_) gl::DeleteQueries(1, &mark.query);
  marks_.clear();
}

void FrameProfile::watch(gpu::RenderGraph& graph, const char* name) {
  graph.nodeObserver = [this, name](int node, bool starting) { stamp(name, node, starting); };
}

void FrameProfile::stamp(const char* graph, int node, bool starting) {
  const auto entered = std::chrono::steady_clock::now();
  GLuint query = 0;
  gl::GenQueries(1, &query);
  gl::QueryCounter(query, GL_TIMESTAMP);
  // A software renderer's GPU time is the process's CPU time, which other
  // load on the machine does not inflate: finish the work so far and read
  // it at every mark.
  glFinish();
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  // For example, tv_sec 2 and tv_nsec 500000000 give 2500 ms.
  const double work = static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
  marks_.push_back({graph, node, starting, query, work});
  // This includes the glFinish wait above, so endFrame's cpu figure leaves it out.
  profilerTime_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - entered).count();
}

}  // namespace capture
