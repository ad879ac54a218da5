#include "audio/MusicDecoder.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace audio {
namespace {

uint32_t readLe32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

// The Vorbis comment packet as the decoder reads it: it starts the second Ogg
// page, which follows a first page of one 30-byte segment, and runs on over
// continuation pages while its segments are 255 bytes long. Bytes the file
// does not hold end the packet early.
std::vector<uint8_t> commentPacket(std::span<const uint8_t> bytes) {
  std::vector<uint8_t> packet;
  constexpr std::size_t kSecondPage = 27 + 1 + 30;
  std::size_t page = kSecondPage;
  for (bool first = true;; first = false) {
    if (page + 27 > bytes.size() || std::memcmp(bytes.data() + page, "OggS", 4) != 0) return packet;
    constexpr uint8_t kContinuedPacket = 1;
    if (!first && (bytes[page + 5] & kContinuedPacket) == 0) return packet;
    const std::size_t segments = bytes[page + 26];
    std::size_t body = page + 27 + segments;
    if (body > bytes.size()) return packet;
    for (std::size_t s = 0; s < segments; ++s) {
      const std::size_t lacing = bytes[page + 27 + s];
      const std::size_t available = std::min(lacing, bytes.size() - std::min(body, bytes.size()));
      packet.insert(packet.end(), bytes.begin() + static_cast<std::ptrdiff_t>(body),
                    bytes.begin() + static_cast<std::ptrdiff_t>(body + available));
      if (available < lacing || lacing < 255) return packet;
      body += lacing;
    }
    page = body;
  }
}

// stb_vorbis 1.22 trusts the vendor and comment lengths of the comment header:
// lengths that run past the packet make it allocate with an overflowing size,
// write past its comment list, or free pointers it never set, and the process
// crashes. A stream whose comment header does not fit its packet cannot be
// decoded anyway, so it is turned away before the decoder sees it.
bool commentHeaderFits(std::span<const uint8_t> bytes) {
  const std::vector<uint8_t> packet = commentPacket(bytes);
  // Anything but a comment header here is rejected by the decoder before it
  // reads any length.
  if (packet.size() < 7 || packet[0] != 3 || std::memcmp(packet.data() + 1, "vorbis", 6) != 0) return true;
  std::size_t at = 7;
  auto fits = [&](std::size_t count) { return count <= packet.size() - at; };
  if (!fits(4)) return false;
  const uint32_t vendor = readLe32(packet.data() + at);
  at += 4;
  if (!fits(vendor)) return false;
  at += vendor;
  if (!fits(4)) return false;
  const uint32_t comments = readLe32(packet.data() + at);
  at += 4;
  // The decoder sizes its comment list in an int.
  if (comments > (packet.size() - at) / 4 || comments > INT_MAX / 8) return false;
  for (uint32_t i = 0; i < comments; ++i) {
    if (!fits(4)) return false;
    const uint32_t length = readLe32(packet.data() + at);
    at += 4;
    if (!fits(length)) return false;
    at += length;
  }
  return true;
}

}  // namespace

DecodedMusic decodeMusic(std::span<const uint8_t> bytes) {
  DecodedMusic music;
  // The decoder takes an int length; a larger file is not a stream it can open.
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return music;
  if (!commentHeaderFits(bytes)) return music;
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
