#!/bin/bash
# Soak: the show's frame loop over the whole show again and again for
# MINUTES (default 10) under GALLIUM_NOOP=1, which runs every GL call and
# draws nothing, so the CPU side of every pass runs thousands of times. One
# line per pass (resident memory, C++ heap, live GL objects, CPU time per
# frame); fails when, after the first pass, the heap grew by more than 2 MiB
# (the no-op driver leaks on its own, so the resident size is only shown), the
# GL objects changed or the CPU time per frame rose (build/show-soak).
#
# tools/soak.sh --built [MINUTES] takes build/show-soak as it is, for a caller
# that has just built it and may be building in build/ again meanwhile.
set -euo pipefail
cd "$(dirname "$0")/.."
build=yes
if [ "${1:-}" = --built ]; then
  build=""
  shift
fi
minutes="${1:-10}"

if [ -n "${build}" ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
  cmake --build build --target show-soak
fi
GALLIUM_NOOP=1 xvfb-run -a -s "-screen 0 1280x720x24" build/show-soak --minutes "${minutes}"
