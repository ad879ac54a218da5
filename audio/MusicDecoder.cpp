#include "audio/MusicDecoder.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace audio {

DecodedMusic decodeMusic(std::span<const uint8_t> bytes) {
  DecodedMusic music;
  // The decoder takes an int length; a larger file is not a stream it can open.
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return music;
  int channels = 0;
  short* samples = nullptr;
  music.frameCount = stb_vorbis_decode_memory(bytes.data(), static_cast<int>(bytes.size()), &channels, nullptr, &samples);
  if (music.frameCount < 0) return music;
  music.channels = channels;
  music.samples.reset(samples);
  return music;
}

std::optional<std::vector<uint8_t>> readWholeFile(const std::filesystem::path& file, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes;
  char chunk[65536];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    bytes.insert(bytes.end(), chunk, chunk + in.gcount());
  }
  if (in.bad()) {
    error = "read error";
    return std::nullopt;
  }
  return bytes;
}

}  // namespace audio
