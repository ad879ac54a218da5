/*
 * Grows the flat value and previous-value arrays as parameters are appended, each taking the next
 * run of slots, and copies defaults or a whole frame between them.
 */
#include "timeline/ParameterStore.h"

#include <algorithm>

namespace timeline {

void ParameterStore::addParameter(int32_t componentCount) {
  infos_.push_back(ParameterInfo{componentCount, static_cast<int32_t>(values_.size()), {}});
  values_.resize(values_.size() + static_cast<std::size_t>(componentCount), 0.0f);
  previousValues_.resize(values_.size(), 0.0f);
}

void ParameterStore::resetToDefaults() {
  for (const ParameterInfo& info : infos_) {
    std::copy(info.defaults.begin(), info.defaults.end(), values_.begin() + info.base);
  }
}

void ParameterStore::storePrevious() { previousValues_ = values_; }

}  // namespace timeline
