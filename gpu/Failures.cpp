#include "gpu/Failures.h"

#include <utility>

namespace gpu {

namespace {
// GL calls, and so these failures, happen on the main thread only.
std::optional<platform::Error> waiting;
}  // namespace

void recordFailure(platform::Error error) {
  if (!waiting) waiting = std::move(error);
}

std::optional<platform::Error> takeFailure() { return std::exchange(waiting, std::nullopt); }

}  // namespace gpu
