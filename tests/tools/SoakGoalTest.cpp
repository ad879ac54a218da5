// The soak verdict: which runs count as steady after the first pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/soak/SoakGoal.h"

namespace {

using soak::PassSample;

constexpr int64_t kMiB = 1 << 20;
const soak::GlObjectCounts kObjects{.textures = 90, .framebuffers = 40, .buffers = 3, .programs = 50};

// Passes with the given CPU times per frame, 300 MiB resident and kObjects.
std::vector<PassSample> run(const std::vector<double>& cpuMs) {
  std::vector<PassSample> passes;
  for (double cpu : cpuMs) passes.push_back({.frames = 2156, .residentBytes = 300 * kMiB, .objects = kObjects,
                                             .cpuMsPerFrame = cpu});
  return passes;
}

TEST(SoakGoal, JudgesMemoryObjectsAndCpuFromTheSecondPassOn) {
  const std::vector<double> flat{4.0, 2.0, 2.0, 2.0, 2.0, 2.0};
  struct Case {
    const char* name;
    std::vector<PassSample> passes;
    const char* missed;  // part of the one line expected, or nullptr for a steady run
  };
  std::vector<Case> cases;
  cases.push_back({"steady", run(flat), nullptr});
  cases.push_back({"too short to judge", run({2.0, 2.0}), "only 2 passes"});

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
  Case lostTexture{"one texture more, once", run(flat), "pass 3 has textures 91"};
  lostTexture.passes[2].objects.textures += 1;
  cases.push_back(lostTexture);

  cases.push_back({"cpu creeping up", run({4.0, 2.0, 2.1, 2.2, 2.3, 2.4}), "cpu time per frame rises"});
  cases.push_back({"cpu falling", run({4.0, 2.4, 2.3, 2.2, 2.1, 2.0}), nullptr});
  // Other load on the machine: a pass or two much slower, then back.
  cases.push_back({"one disturbed pass", run({4.0, 2.0, 2.0, 5.0, 2.0, 2.0}), nullptr});
  cases.push_back({"disturbed last pass", run({4.0, 2.0, 2.0, 2.0, 2.0, 2.0, 6.0}), nullptr});

  for (const Case& c : cases) {
    const std::vector<std::string> missed = soak::missedGoals(c.passes);
    if (c.missed == nullptr) {
      EXPECT_TRUE(missed.empty()) << c.name << ": " << (missed.empty() ? "" : missed.front());
    } else {
      ASSERT_EQ(missed.size(), 1u) << c.name;
      EXPECT_NE(missed.front().find(c.missed), std::string::npos) << c.name << ": " << missed.front();
    }
  }
}

}  // namespace
