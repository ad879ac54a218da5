/*
 * Lets a pending quit end the process while GPU work is in flight. Each node leaves a sync fence,
 * and the previous node's fence is awaited in 10 ms slices with a quit check between slices.
 * beginNode, then drawsQueued, then endNode must run in that order. The file-level running pointer
 * lets the free drawsQueued reach the checker of the node in progress.
 */
#include "gpu/QuitChecks.h"

#include "platform/Events.h"
#include "platform/GlEntryPoints.h"
#include "platform/Process.h"

namespace gpu {

namespace {

// 10 ms in nanoseconds, the wait between quit checks.
constexpr GLuint64 kSliceNs = 10'000'000;
// Far above any node's work on a GPU that keeps up, far below the seconds a
// march pass takes on a software renderer.
constexpr std::chrono::milliseconds kSlowWork{100};

QuitChecks* running = nullptr;

void endIfQuitPending() {
  if (platform::quitPending()) platform::endProcess(0);
}

}  // namespace

QuitChecks::~QuitChecks() {
  if (running == this) running = nullptr;
  forget(current_);
  forget(previous_);
}

void QuitChecks::beginNode(int index) {
  if (!platform::watchingForQuit()) return;
  // Nodes not seen before count as slow.
  if (static_cast<size_t>(index) >= slow_.size()) slow_.resize(static_cast<size_t>(index) + 1, true);
  current_ = Work{};
  current_.node = index;
  running = this;
}

void QuitChecks::queued() {
  // One fence per node, even if its draws are reported more than once.
  if (current_.queued) return;
  const bool slow = slow_[static_cast<size_t>(current_.node)];
  // A software renderer's fence covers only the work already flushed.
  if (slow) glFlush();
  current_.fence = gl::FenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  current_.queuedAt = std::chrono::steady_clock::now();
  current_.queued = true;
  if (slow) await(current_);
}

void QuitChecks::endNode() {
  // Returns at once when beginNode skipped the node because nobody watches.
  if (running != this) return;
  running = nullptr;
  queued();
  await(previous_);
  previous_ = current_;
  current_ = Work{};
  endIfQuitPending();
}

void QuitChecks::await(Work& work) {
  if (work.fence == nullptr) return;
  if (gl::ClientWaitSync(work.fence, 0, 0) == GL_TIMEOUT_EXPIRED) {
    do {
      endIfQuitPending();
    } while (gl::ClientWaitSync(work.fence, GL_SYNC_FLUSH_COMMANDS_BIT, kSliceNs) == GL_TIMEOUT_EXPIRED);
  }
  slow_[static_cast<size_t>(work.node)] = std::chrono::steady_clock::now() - work.queuedAt > kSlowWork;
  forget(work);
}

void QuitChecks::forget(Work& work) {
  if (work.fence != nullptr) gl::DeleteSync(work.fence);
  work.fence = nullptr;
}

void drawsQueued() {
  if (running != nullptr) running->queued();
}

}  // namespace gpu
