// Small Ogg Vorbis streams made on the fly for the audio tests and the fuzzer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace audio::testing {

// `frames` frames of quiet tones, one pitch per channel, encoded at `rate`.
std::vector<uint8_t> toneOgg(int frames, int channels, long rate);

// A mono stream at 44100 Hz whose audio is `packets` one-byte packets, each a
// long block of silence: 1024 frames per packet after the first, for about
// two bytes of file. The granule positions declare that length.
std::vector<uint8_t> silentPacketsOgg(int packets);

// A stream whose set-up header holds one codebook of `entries` codes, all
// `codeLength` bits long, then its lookup table: type 1, a lattice with one
// value per dimension, which the decoder expands to 4 x entries x dimensions
// bytes; or type 2, entries x dimensions values of which only the first is
// present. The header ends after the first value.
std::vector<uint8_t> codebookOgg(int entries, int codeLength, int dimensions, int lookupType);

// A stream whose set-up header fails on a sparse codebook's code length of
// 32 bits, after the decoder has taken scratch memory for the code lengths.
std::vector<uint8_t> codeLength32Ogg();

void writeFile(const std::filesystem::path& file, std::span<const uint8_t> bytes);

// A fresh, empty directory under the system's temporary directory.
std::filesystem::path freshDirectory(const char* name);

}  // namespace audio::testing
