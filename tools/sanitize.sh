#!/bin/bash
# The slower checks: the threaded audio tests under ThreadSanitizer, then the
# music loader's reproducers under the leak checker and short bounded fuzz runs
# of the music loader and the timeline record readers (libFuzzer, clang). Each
# build goes to its own folder beside build/.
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
ctest --test-dir build-fuzz -L fuzz --output-on-failure
