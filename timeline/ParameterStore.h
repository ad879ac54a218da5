// Every animated value of the show, in one flat float array. A parameter is a
// vector of 1 to 16 components held in consecutive value slots starting at its
// `base`; consumers address values by slot, the timeline by parameter index.
#pragma once

#include <cstdint>
#include <vector>

namespace timeline {

struct ParameterInfo {
  int32_t componentCount = 0;
  int32_t base = 0;
  std::vector<float> defaults;
};

class ParameterStore {
 public:
  // Appends a parameter whose components follow the existing slots; its slots
  // start at 0 in both value lists and it has no defaults yet.
  void addParameter(int32_t componentCount);

  ParameterInfo& parameterInfo(int32_t parameter) { return infos_[parameter]; }
  const ParameterInfo& parameterInfo(int32_t parameter) const { return infos_[parameter]; }
  int32_t parameterCount() const { return static_cast<int32_t>(infos_.size()); }

  float& valueAt(int32_t slot) { return values_[slot]; }
  float valueAt(int32_t slot) const { return values_[slot]; }
  float& previousValueAt(int32_t slot) { return previousValues_[slot]; }
  float previousValueAt(int32_t slot) const { return previousValues_[slot]; }
  int32_t slotCount() const { return static_cast<int32_t>(values_.size()); }

  // The whole value array; it never grows after loading, so pointers into it
  // stay valid for the show (uniform uploads pass them straight to the GL).
  const float* values() const { return values_.data(); }
  const float* previousValues() const { return previousValues_.data(); }

  // Writes every parameter's defaults into its value slots.
  void resetToDefaults();
  // Copies the values into the previous values, at the end of a frame.
  void storePrevious();

 private:
  std::vector<float> values_;
  std::vector<float> previousValues_;
  std::vector<ParameterInfo> infos_;
};

}  // namespace timeline
