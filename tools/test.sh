#!/bin/bash
# Builds the show and runs every test: unit tests, GPU tests on Mesa's
# llvmpipe under a virtual X display, and the end-to-end runs of the show.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build
# Two at a time: the end-to-end cases spend most of their time waiting on the
# show's music, which plays in real time, and other tests use that time.
xvfb-run -a -s "-screen 0 1280x720x24" ctest --test-dir build --output-on-failure --timeout 600 -j2 "$@"
