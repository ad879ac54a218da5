// The bytes this process holds through C++ operator new: show-soak replaces
// the global allocation functions to count them. Under GALLIUM_NOOP the
// driver (C, malloc) leaks what it is handed, so the resident size grows with
// every frame whatever the show does; the show's own objects all come from
// operator new, and this count sees them alone.
#pragma once

#include <cstdint>

namespace soak {

int64_t liveHeapBytes();

}  // namespace soak
