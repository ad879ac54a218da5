#!/bin/bash
# The slower checks: the threaded audio tests under ThreadSanitizer, the
# music loader's reproducers under the leak checker and short bounded fuzz runs
# of the music loader and the timeline record readers (libFuzzer, clang), then
# the show, its capture tool and the GPU tests under AddressSanitizer and
# UndefinedBehaviorSanitizer. Each build goes to its own folder beside build/.
set -euo pipefail
cd "$(dirname "$0")/.."

tsan="-fsanitize=thread -g"
cmake -S . -B build-tsan -G Ninja -DSHOW_BUILD_BENCHMARKS=OFF \
      -DCMAKE_C_FLAGS="$tsan" -DCMAKE_CXX_FLAGS="$tsan" -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread
cmake --build build-tsan --target audio_tests
TSAN_OPTIONS=halt_on_error=1 build-tsan/tests/audio/audio_tests --gtest_brief=1

cmake -S . -B build-fuzz -G Ninja -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
      -DSHOW_BUILD_FUZZERS=ON -DSHOW_BUILD_BENCHMARKS=OFF
cmake --build build-fuzz --target fuzz_music_load fuzz_timeline_record fuzz_record_source
# Two at a time: each fuzzer still has a whole core for its time budget.
ctest --test-dir build-fuzz -L fuzz --output-on-failure -j2

# AddressSanitizer (with its leak checker) and UndefinedBehaviorSanitizer over
# the GPU paths: the GPU tests on llvmpipe, then the show's pictures, loading
# screen, caption layers and a whole run of the show to its end marker under
# GALLIUM_NOOP=1 (every GL call, nothing drawn). Mesa is not instrumented; the
# leaks of third-party libraries alone are let through
# (tools/lsan-third-party.supp). Only what runs here is built, at -O1 with
# line tables alone.
san="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSHOW_BUILD_BENCHMARKS=OFF \
      -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
      -DCMAKE_C_FLAGS="$san" -DCMAKE_CXX_FLAGS="$san" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_string_checks=1
export LSAN_OPTIONS="suppressions=$PWD/tools/lsan-third-party.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake --build build-asan --target show show-capture show_soundtrack_music \
      app_gl_tests gpu_gl_tests scenes_gl_tests text_gl_tests capture_tool_tests soak_gl_tests
work=$(mktemp -d)
show=""
trap '[ -n "${show}" ] && kill "${show}" 2>/dev/null; rm -rf "${work}"' EXIT
# The show plays its music in real time to its end marker, on a display of its
# own, while the GPU tests and the captures below run: it waits for the music
# most of that time.
GALLIUM_NOOP=1 tools/on-xvfb.sh 1280x720x24 \
  python3 tests/audio/show_end_to_end.py ends build-asan/show build-asan/music.ogg > "${work}/show.log" 2>&1 &
show=$!
# llvmpipe on the calling thread alone: its workers, still running at exit,
# can crash the leak checker as it stops the threads to scan them. So each
# test takes one core, and two run at a time.
LP_NUM_THREADS=0 tools/on-xvfb.sh 1280x720x24 ctest --test-dir build-asan -L gpu --output-on-failure --timeout 600 -j2

# One display for the captures. A sanitizer report fails the run it is in;
# the tool's own progress lines are shown only then.
GALLIUM_NOOP=1 tools/on-xvfb.sh 1280x720x24 bash -c '
  set -euo pipefail
  capture() { build-asan/show-capture "$@" 2> "$0/log" || { cat "$0/log" >&2; return 1; }; }
  capture --beats 0:100:10 --out "$0/beats"
  for k in 0 2 43; do capture --loading $k --out "$0/loading-$k.png"; done
  for k in 0 2; do capture --caption $k --out "$0/caption-$k.pfm"; done
  echo "show-capture: beats 0 to 100 step 10, loading pictures 0 2 43, caption layers 0 2: no report"
' "${work}"

status=0
wait "${show}" || status=$?
show=""
cat "${work}/show.log"
exit "${status}"
