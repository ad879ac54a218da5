#include "tools/soak/SoakGoal.h"

#include <algorithm>
#include <cstdio>

namespace soak {

namespace {

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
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
      slopes.push_back((values[j] - values[i]) / static_cast<double>(j - i));
    }
  }
  return slopes.empty() ? 0.0 : median(slopes);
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
  int64_t highest = baseline.residentBytes;
  size_t highestPass = 0;
  for (size_t i = 1; i < passes.size(); ++i) {
    if (passes[i].residentBytes > highest) {
      highest = passes[i].residentBytes;
      highestPass = i;
    }
    if (!(passes[i].objects == baseline.objects)) {
      missed.push_back("pass " + std::to_string(i + 1) + " has " + countsText(passes[i].objects) +
                       "; after pass 1: " + countsText(baseline.objects));
    }
  }
  if (highest - baseline.residentBytes > limits.residentGrowthBytes) {
    std::snprintf(line, sizeof line, "resident memory grew by %.2f MiB by pass %zu (limit %.2f MiB)",
                  mebibytes(highest - baseline.residentBytes), highestPass + 1,
                  mebibytes(limits.residentGrowthBytes));
    missed.emplace_back(line);
  }

  std::vector<double> cpu;
  for (size_t i = 1; i < passes.size(); ++i) cpu.push_back(passes[i].cpuMsPerFrame);
  const double typical = median(cpu);
  const double rise = robustSlope(cpu) * static_cast<double>(cpu.size() - 1);
  if (rise > limits.cpuRiseFraction * typical) {
    std::snprintf(line, sizeof line,
                  "cpu time per frame rises by %.3f ms from pass 2 to pass %zu (median %.3f ms; limit %.0f%%)", rise,
                  passes.size(), typical, 100.0 * limits.cpuRiseFraction);
    missed.emplace_back(line);
  }
  return missed;
}

std::string describePass(int index, const PassSample& sample) {
  char text[320];
  std::snprintf(text, sizeof text, "pass %d  frames %lld  resident %.2f MiB  %s  cpu %.3f ms/frame", index,
                static_cast<long long>(sample.frames), mebibytes(sample.residentBytes),
                countsText(sample.objects).c_str(), sample.cpuMsPerFrame);
  return text;
}

}  // namespace soak
