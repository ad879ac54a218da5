// The soak verdict: which runs count as steady after the first pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/soak/SoakGoal.h"

namespace {

using soak::PassSample;

constexpr int64_t kMiB = 1 << 20;
const soak::GlObjectCounts kObjects{.textures = 90, .framebuffers = 40, .buffers = 3, .programs = 50};

// Passes with the given CPU times per frame, 300 MiB resident, 20 MiB of heap
// and kObjects.
std::vector<PassSample> run(const std::vector<double>& cpuMs) {
  std::vector<PassSample> passes;
  for (double cpu : cpuMs) passes.push_back({.frames = 2156, .residentBytes = 300 * kMiB, .heapBytes = 20 * kMiB,
                                             .objects = kObjects,
                                             .cpuMsPerFrame = cpu});
  return passes;
}

TEST(SoakGoal, JudgesMemoryObjectsAndCpuFromTheSecondPassOn) {
  const std::vector<double> flat{4.0, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0, 2.0};
  struct Case {
    const char* name;
    std::vector<PassSample> passes;
    const char* missed;  // part of the one line expected, or nullptr for a steady run
    soak::SoakLimits limits = {};
  };
  std::vector<Case> cases;
  cases.push_back({"steady", run(flat), nullptr});
  cases.push_back({"too short to judge", run({4.0, 2.0, 2.0, 2.0, 2.0, 2.0}), "only 6 passes"});

  // The first pass may allocate: only what comes after it counts.
  Case firstPassGrows{"growth up to pass 1, then within the margin", run(flat), nullptr};
  firstPassGrows.passes[0].residentBytes = 400 * kMiB;
  for (size_t i = 1; i < firstPassGrows.passes.size(); ++i) {
    firstPassGrows.passes[i].residentBytes = 400 * kMiB + kMiB + kMiB / 2;
  }
  cases.push_back(firstPassGrows);
  Case leaks{"memory past the margin", run(flat), "resident memory grew by 2.50 MiB by pass 4"};
  leaks.passes[3].residentBytes += 2 * kMiB + kMiB / 2;
  cases.push_back(leaks);
  Case heapLeaks{"heap past the margin", run(flat), "heap grew by 3.00 MiB by pass 6"};
  heapLeaks.passes[5].heapBytes += 3 * kMiB;
  cases.push_back(heapLeaks);
  Case driverLeaks{"resident growth where only the heap is judged", leaks.passes, nullptr};
  driverLeaks.limits.judgeResident = false;
  cases.push_back(driverLeaks);
  Case lostTexture{"one texture more, once", run(flat), "pass 3 has textures 91"};
  lostTexture.passes[2].objects.textures += 1;
  cases.push_back(lostTexture);

  cases.push_back({"cpu creeping up", run({4.0, 2.0, 2.3, 2.6, 2.9, 3.2, 3.5, 3.8}), "cpu time per frame rises"});
  cases.push_back({"cpu falling", run({4.0, 2.4, 2.3, 2.2, 2.1, 2.0, 1.9, 1.8}), nullptr});
  cases.push_back({"a steady rise within the margin", run({4.0, 2.0, 2.1, 2.2, 2.3, 2.4, 2.5, 2.6}), nullptr});
  // Other load on the machine: a pass or two much slower, then back; or a
  // rise that noise makes no more likely than a fall.
  cases.push_back({"one disturbed pass", run({4.0, 2.0, 2.0, 5.0, 2.0, 2.0, 2.0, 2.0}), nullptr});
  cases.push_back({"disturbed last passes", run({4.0, 2.0, 2.0, 2.0, 2.0, 2.0, 3.0, 3.0}), nullptr});
  cases.push_back({"noisy", run({4.0, 2.0, 2.6, 2.1, 2.5, 2.0, 2.7, 2.2, 2.4}), nullptr});
  // A busier stretch of the machine late in the run, not yet over at its end.
  cases.push_back({"busier machine", run({4.0, 2.2, 2.1, 2.2, 2.3, 2.2, 2.9, 3.1, 3.0, 2.9}), nullptr});

  for (const Case& c : cases) {
    const std::vector<std::string> missed = soak::missedGoals(c.passes, c.limits);
    if (c.missed == nullptr) {
      EXPECT_TRUE(missed.empty()) << c.name << ": " << (missed.empty() ? "" : missed.front());
    } else {
      ASSERT_EQ(missed.size(), 1u) << c.name;
      EXPECT_NE(missed.front().find(c.missed), std::string::npos) << c.name << ": " << missed.front();
    }
  }
}

}  // namespace
