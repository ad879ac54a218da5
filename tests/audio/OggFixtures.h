// Small Ogg Vorbis streams made on the fly for the audio tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace audio::testing {

// `frames` frames of quiet tones, one pitch per channel, encoded at `rate`.
std::vector<uint8_t> toneOgg(int frames, int channels, long rate);

void writeFile(const std::filesystem::path& file, std::span<const uint8_t> bytes);

// A fresh, empty directory under the system's temporary directory.
std::filesystem::path freshDirectory(const char* name);

}  // namespace audio::testing
