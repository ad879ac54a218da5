// Reading and decoding the music: the whole Ogg Vorbis file at once into
// interleaved signed 16-bit frames.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace audio {

struct DecodedMusic {
  struct FreeSamples {
    void operator()(int16_t* decoded) const { std::free(decoded); }
  };

  int channels = 0;
  // Frames decoded (samples per channel); negative when decoding failed
  // (-1: no Vorbis stream the decoder can open, -2: out of memory).
  int frameCount = -1;
  std::unique_ptr<int16_t[], FreeSamples> samples;

  bool ok() const { return frameCount >= 0; }
};

// Decodes a whole Ogg Vorbis stream held in memory. The stream's own sample
// rate is not asked for: every piece plays at 44100 frames per second.
DecodedMusic decodeMusic(std::span<const uint8_t> bytes);

// The whole file, or nothing with `error` saying why.
std::optional<std::vector<uint8_t>> readWholeFile(const std::filesystem::path& file, std::string& error);

}  // namespace audio
