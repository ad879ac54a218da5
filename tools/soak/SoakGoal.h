// What a soak run of the show's frame loop measures at the end of every pass
// over the show, and whether the run holds steady: after the first pass the
// memory stays within a small margin, the live GL objects stay the same and
// the main thread's CPU time per frame does not creep up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soak {

struct GlObjectCounts {
  int64_t textures = 0;
  int64_t framebuffers = 0;
  int64_t buffers = 0;
  int64_t programs = 0;
  bool operator==(const GlObjectCounts&) const = default;
};

struct PassSample {
  int64_t frames = 0;
  int64_t residentBytes = 0;
  // What the process holds through operator new (tools/soak/HeapCount.h).
  int64_t heapBytes = 0;
  GlObjectCounts objects;
  // The main thread's CPU time per frame, averaged over the pass.
  double cpuMsPerFrame = 0.0;
};

struct SoakLimits {
  // For the resident size and the heap alike.
  int64_t memoryGrowthBytes = 2 << 20;
  // Off where the driver leaks on its own (GALLIUM_NOOP): the resident size
  // is then reported but the heap alone is judged.
  bool judgeResident = true;
  // The fitted rise of the CPU time per frame from the second pass to the
  // last, as a fraction of the median pass; a miss only where the rise is
  // also consistent (risingTrendScore). Other load on a shared 2-core machine
  // moves whole stretches of passes: in one ten-minute run from 0.21 to 0.39
  // ms and back. Work that grows with the frames does not come back, and by
  // ten minutes is far past half again.
  double cpuRiseFraction = 0.50;
};

// Passes whose samples a verdict needs: the first sets the baseline, and the
// trend test below can only tell a rise from noise over six or more.
inline constexpr int kMinimumPasses = 7;

// The median of the slopes between every pair of points (Theil-Sen): one
// pass disturbed by other load on the machine moves it little, where a
// least-squares fit would follow it.
double robustSlope(const std::vector<double>& values);

// Mann-Kendall's statistic for a rising trend, as a standard normal score:
// above 2.33 a rise this consistent comes by chance less than once in a
// hundred runs. It looks at the order of the values only.
double risingTrendScore(const std::vector<double>& values);
inline constexpr double kTrendScoreLimit = 2.33;

// One line per goal missed; empty when the run held steady. Fewer than
// kMinimumPasses samples is itself a miss: such a run shows nothing.
std::vector<std::string> missedGoals(const std::vector<PassSample>& passes, const SoakLimits& limits = {});

// "pass 3  frames 2156  resident 212.41 MiB  heap 801.5 KiB  textures 97
// framebuffers 41 buffers 3 programs 52  cpu 1.234 ms/frame"
std::string describePass(int index, const PassSample& sample);

}  // namespace soak
