// GPU resources that fail where no caller can be handed an error: a render
// target made inside a node's constructor or resized as a frame begins, a
// pass variant built while a frame draws. As GL keeps its error flag, the
// first such failure is kept until taken: the program running the show takes
// it after each part of its start-up and after each frame, and ends with it.
#pragma once

#include <optional>

#include "platform/Result.h"

namespace gpu {

// Keeps `error` unless an earlier failure is still waiting.
void recordFailure(platform::Error error);

// The failure kept, if any, and forgets it.
std::optional<platform::Error> takeFailure();

}  // namespace gpu
