/*
 * Judges a soak run from its per-pass samples and formats samples for printing. missedGoals takes
 * pass 1 as the baseline. It then requires the same GL object counts in every later pass and
 * memory growth within the limit. It also requires that the CPU time per frame does not rise in a
 * way that is both large by robustSlope and consistent by risingTrendScore. Each failed check adds
 * one line.
 */
#include "tools/soak/SoakGoal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace soak {

namespace {

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  // The input must not be empty. An even count averages the two middle values: {1,3,5,7} gives 4.
  return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

double mebibytes(int64_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

std::string countsText(const GlObjectCounts& c) {
  char text[160];
  std::snprintf(text, sizeof text, "textures %lld framebuffers %lld buffers %lld programs %lld",
                static_cast<long long>(c.textures), static_cast<long long>(c.framebuffers),
                static_cast<long long>(c.buffers), static_cast<long long>(c.programs));
  return text;
}

}  // namespace

double robustSlope(const std::vector<double>& values) {
  std::vector<double> slopes;
  for (size_t i = 0; i < values.size(); ++i) {
    for (size_t j = i + 1; j < values.size(); ++j) {
      // Every pair of points gives one slope per pass, so n values give n(n-1)/2 slopes. Example:
      // {1,2,10} gives 1, 4.5 and 8, whose median is 4.5.
      slopes.push_back((values[j] - values[i]) / static_cast<double>(j - i));
    }
  }
  return slopes.empty() ? 0.0 : median(slopes);
}

double risingTrendScore(const std::vector<double>& values) {
  const double n = static_cast<double>(values.size());
  if (values.size() < 2) return 0.0;
  double s = 0.0;
  for (size_t i = 0; i < values.size(); ++i) {
    // Each later value above an earlier one adds 1, each one below subtracts 1, and ties add 0.
    // Example: {1,3,2} gives +1 +1 -1 = 1.
    for (size_t j = i + 1; j < values.size(); ++j) s += (values[j] > values[i]) - (values[j] < values[i]);
  }
  // This is the variance of that sum when there are no ties. For n = 6 it is 6*5*17/18 = 28.33. A
  // strictly rising six then gives S = 15 and a score of 14/5.32 = 2.63, just above
  // kTrendScoreLimit.
  const double variance = n * (n - 1.0) * (2.0 * n + 5.0) / 18.0;
  // With the continuity correction of the usual test.
  return s > 0.0 ? (s - 1.0) / std::sqrt(variance) : s < 0.0 ? (s + 1.0) / std::sqrt(variance) : 0.0;
}

std::vector<std::string> missedGoals(const std::vector<PassSample>& passes, const SoakLimits& limits) {
  std::vector<std::string> missed;
  char line[256];
  if (passes.size() < static_cast<size_t>(kMinimumPasses)) {
    std::snprintf(line, sizeof line, "only %zu passes over the show; a verdict needs %d", passes.size(),
                  kMinimumPasses);
    missed.emplace_back(line);
    return missed;
  }
  const PassSample& baseline = passes.front();
  for (size_t i = 1; i < passes.size(); ++i) {
    if (!(passes[i].objects == baseline.objects)) {
      missed.push_back("pass " + std::to_string(i + 1) + " has " + countsText(passes[i].objects) +
                       "; after pass 1: " + countsText(baseline.objects));
    }
  }
  // The highest sample of any pass is compared with pass 1, not the last one, so growth that peaks
  // and then falls back still counts.
  const auto checkGrowth = [&](const char* what, int64_t PassSample::*bytes) {
    size_t highest = 0;
    for (size_t i = 1; i < passes.size(); ++i) {
      if (passes[i].*bytes > passes[highest].*bytes) highest = i;
    }
    const int64_t growth = passes[highest].*bytes - baseline.*bytes;
    if (growth > limits.memoryGrowthBytes) {
      std::snprintf(line, sizeof line, "%s grew by %.2f MiB by pass %zu (limit %.2f MiB)", what, mebibytes(growth),
                    highest + 1, mebibytes(limits.memoryGrowthBytes));
      missed.emplace_back(line);
    }
  };
  if (limits.judgeResident) checkGrowth("resident memory", &PassSample::residentBytes);
  checkGrowth("heap", &PassSample::heapBytes);

  std::vector<double> cpu;
  for (size_t i = 1; i < passes.size(); ++i) cpu.push_back(passes[i].cpuMsPerFrame);
  const double typical = median(cpu);
  // The fitted slope times the number of passes spanned gives the rise from pass 2 to the last
  // pass. Example: a slope of 0.01 ms over ten CPU values gives a rise of 0.09 ms.
  const double rise = robustSlope(cpu) * static_cast<double>(cpu.size() - 1);
  const double score = risingTrendScore(cpu);
  // Both tests must fail for a miss. A large but erratic change passes, and so does a steady but
  // tiny one.
  if (rise > limits.cpuRiseFraction * typical && score > kTrendScoreLimit) {
    std::snprintf(line, sizeof line,
                  "cpu time per frame rises by %.3f ms from pass 2 to pass %zu (median %.3f ms; limit %.0f%%; "
                  "trend score %.2f)",
                  rise, passes.size(), typical, 100.0 * limits.cpuRiseFraction, score);
    missed.emplace_back(line);
  }
  return missed;
}

std::string describePass(int index, const PassSample& sample) {
  char text[320];
  std::snprintf(text, sizeof text, "pass %d  frames %lld  resident %.2f MiB  heap %.1f KiB  %s  cpu %.3f ms/frame",
                index, static_cast<long long>(sample.frames), mebibytes(sample.residentBytes),
                static_cast<double>(sample.heapBytes) / 1024.0, countsText(sample.objects).c_str(),
                sample.cpuMsPerFrame);
  return text;
}

}  // namespace soak
