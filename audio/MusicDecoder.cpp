#include "audio/MusicDecoder.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>

#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace audio {
namespace {

uint32_t readLe32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}

// Header packet `index` (0 identification, 1 comment, 2 set-up) as the
// decoder reads it: pages in order from the start of the file, each packet
// made of lacing segments. Segment bytes past the end of the file read as
// zeros, as they do in the decoder; a page that does not continue an
// unfinished packet ends it. Empty when the stream has no such packet.
std::vector<uint8_t> headerPacket(std::span<const uint8_t> bytes, int index) {
  std::vector<uint8_t> packet;
  int number = 0;           // of the packet being gathered
  bool continuing = false;  // it began on an earlier page
  std::size_t page = 0;
  while (page + 27 <= bytes.size() && std::memcmp(bytes.data() + page, "OggS", 4) == 0) {
    const std::size_t segments = bytes[page + 26];
    std::size_t body = page + 27 + segments;
    if (body > bytes.size()) break;
    constexpr uint8_t kContinuedPacket = 1;
    if (continuing && (bytes[page + 5] & kContinuedPacket) == 0) {
      if (number == index) return packet;
      ++number;
      continuing = false;
    }
    for (std::size_t s = 0; s < segments; ++s) {
      const std::size_t lacing = bytes[page + 27 + s];
      if (number == index) {
        const std::size_t held = body < bytes.size() ? std::min(lacing, bytes.size() - body) : 0;
        packet.insert(packet.end(), bytes.begin() + static_cast<std::ptrdiff_t>(body),
                      bytes.begin() + static_cast<std::ptrdiff_t>(body + held));
        packet.resize(packet.size() + lacing - held);
      }
      body += lacing;
      continuing = lacing == 255;
      if (!continuing) {
        if (number == index) return packet;
        ++number;
      }
    }
    page = body;
  }
  return number == index ? packet : std::vector<uint8_t>{};
}

// stb_vorbis 1.22 trusts the vendor and comment lengths of the comment header:
// lengths that run past the packet make it allocate with an overflowing size,
// write past its comment list, or free pointers it never set, and the process
// crashes. A stream whose comment header does not fit its packet cannot be
// decoded anyway, so it is turned away before the decoder sees it.
bool commentHeaderFits(std::span<const uint8_t> bytes) {
  const std::vector<uint8_t> packet = headerPacket(bytes, 1);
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

// A packet's bits, least significant first, as the decoder reads them: a
// read that runs past the end yields 0, and so does every read after it.
class PacketBits {
 public:
  explicit PacketBits(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  uint32_t read(int count) {
    if (ended_ || static_cast<uint64_t>(count) > bitsLeft()) {
      ended_ = true;
      return 0;
    }
    uint32_t value = 0;
    for (int i = 0; i < count; ++i, ++at_) value |= static_cast<uint32_t>(bytes_[at_ >> 3] >> (at_ & 7) & 1) << i;
    return value;
  }

  void skip(uint64_t count) {
    if (ended_ || count > bitsLeft()) {
      ended_ = true;
    } else {
      at_ += count;
    }
  }

  bool ended() const { return ended_; }

 private:
  uint64_t bitsLeft() const { return bytes_.size() * 8 - at_; }

  std::span<const uint8_t> bytes_;
  uint64_t at_ = 0;
  bool ended_ = false;
};

// A double converted to int as the decoder's casts do on x86-64: truncated,
// and INT_MIN when out of range.
int truncateToInt(double value) {
  if (!(value >= static_cast<double>(INT_MIN) && value < -static_cast<double>(INT_MIN))) return INT_MIN;
  return static_cast<int>(value);
}

// The decoder's lookup1_values, with its float rounding: the number of values
// per dimension of a lattice codebook, -1 when there is none.
int lookup1Values(int entries, int dimensions) {
  const float logEntries = static_cast<float>(std::log(static_cast<double>(static_cast<float>(entries))));
  int r = truncateToInt(std::floor(std::exp(static_cast<double>(logEntries / static_cast<float>(dimensions)))));
  auto power = [&](int base) { return std::pow(static_cast<double>(static_cast<float>(base)), dimensions); };
  if (truncateToInt(std::floor(power(r + 1))) <= entries) ++r;
  if (power(r + 1) <= entries) return -1;
  if (truncateToInt(std::floor(power(r))) > entries) return -1;
  return r;
}

// Whether every codebook's lookup table in the set-up header can fit the
// arena, walked with the decoder's own reading and arithmetic. stb_vorbis
// 1.22 hands a table's byte count (up to 2^42) to its allocator as an int:
// the count can wrap to a small or negative size, which the arena serves and
// the decoder then fills far past the arena's end. A table larger than the
// arena could never be set up, so the stream is turned away before the
// decoder sees it. Anything the decoder rejects on its own passes here.
bool codebooksFitArena(std::span<const uint8_t> setup) {
  if (setup.size() < 7 || setup[0] != 5 || std::memcmp(setup.data() + 1, "vorbis", 6) != 0) return true;
  PacketBits bits(setup.subspan(7));
  constexpr uint32_t kSync = 0x564342;
  // Codes longer than this go to the decoder's sorted tables.
  constexpr int kFastCodeLength = 10;
  const int count = static_cast<int>(bits.read(8)) + 1;
  for (int book = 0; book < count; ++book) {
    if (bits.read(24) != kSync) return true;
    const int dimensions = static_cast<int>(bits.read(16));
    const int entries = static_cast<int>(bits.read(24));
    const bool ordered = bits.read(1) != 0;
    bool sparse = !ordered && bits.read(1) != 0;
    if (dimensions == 0 && entries != 0) return true;

    uint64_t present = 0;    // entries with a code
    uint64_t longCodes = 0;  // of those, codes longer than kFastCodeLength
    if (ordered) {
      int entry = 0;
      int length = static_cast<int>(bits.read(5)) + 1;
      while (entry < entries) {
        const int run = static_cast<int>(bits.read(std::bit_width(static_cast<uint32_t>(entries - entry))));
        if (length >= 32 || run > entries - entry) return true;
        if (length > kFastCodeLength) longCodes += static_cast<uint64_t>(run);
        entry += run;
        ++length;
      }
      present = static_cast<uint64_t>(entries);
    } else {
      // Past the end every read is 0: no lookup table follows.
      for (int j = 0; j < entries && !bits.ended(); ++j) {
        if (sparse && bits.read(1) == 0) continue;
        const int length = static_cast<int>(bits.read(5)) + 1;
        if (length == 32) return true;
        ++present;
        if (length > kFastCodeLength) ++longCodes;
      }
    }
    if (bits.ended()) return true;
    if (sparse && present >= static_cast<uint64_t>(entries >> 2)) sparse = false;
    const uint64_t sortedEntries = sparse ? present : longCodes;

    const uint32_t lookupType = bits.read(4);
    if (lookupType == 0) continue;
    if (lookupType > 2) return true;
    bits.skip(32 + 32);  // minimum and delta
    const int valueBits = static_cast<int>(bits.read(4)) + 1;
    bits.skip(1);  // sequence flag
    uint64_t lookupValues = 0;
    uint64_t tableBytes = 0;
    if (lookupType == 1) {
      const int values = lookup1Values(entries, dimensions);
      if (values < 0) return true;
      lookupValues = static_cast<uint64_t>(values);
      // Expanded to one value per entry and dimension.
      tableBytes = 4 * (sparse ? sortedEntries : static_cast<uint64_t>(entries)) * static_cast<uint64_t>(dimensions);
    } else {
      lookupValues = static_cast<uint64_t>(entries) * static_cast<uint64_t>(dimensions);
      tableBytes = 4 * lookupValues;
    }
    if (lookupValues == 0) return true;
    if (tableBytes > kDecoderArenaBytes) return false;
    bits.skip(lookupValues * static_cast<uint64_t>(valueBits));
    if (bits.ended()) return true;
  }
  return true;
}

struct CloseDecoder {
  void operator()(stb_vorbis* decoder) const { stb_vorbis_close(decoder); }
};

}  // namespace

DecodedMusic decodeMusic(std::span<const uint8_t> bytes) {
  DecodedMusic music;
  // The decoder takes an int length; a larger file is not a stream it can open.
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return music;
  if (!commentHeaderFits(bytes)) return music;
  if (!codebooksFitArena(headerPacket(bytes, 2))) {
    music.frameCount = DecodedMusic::kSetUpTooLarge;
    return music;
  }

  // Everything the decoder allocates, the decoder itself included, comes from
  // here, so a stream it gives up on halfway through its set-up leaves
  // nothing behind. Pages the decoder never touches cost no memory.
  const auto arena = std::make_unique_for_overwrite<char[]>(kDecoderArenaBytes);
  const stb_vorbis_alloc alloc{arena.get(), static_cast<int>(kDecoderArenaBytes)};
  int error = 0;
  const std::unique_ptr<stb_vorbis, CloseDecoder> decoder(
      stb_vorbis_open_memory(bytes.data(), static_cast<int>(bytes.size()), &error, &alloc));
  if (!decoder) {
    music.frameCount = error == VORBIS_outofmem ? DecodedMusic::kSetUpTooLarge : DecodedMusic::kNotVorbis;
    return music;
  }

  const int channels = stb_vorbis_get_info(decoder.get()).channels;
  const auto samplesFor = [channels](int frames) { return static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels); };
  constexpr int kChunkFrames = 65536;
  int frames = 0;
  while (frames < kMaxMusicFrames) {
    const int wanted = std::min(kChunkFrames, kMaxMusicFrames - frames);
    const std::size_t needed = samplesFor(frames + wanted);
    if (needed > music.samples.capacity()) {
      music.samples.reserve(std::min(std::max(needed, 2 * music.samples.capacity()), samplesFor(kMaxMusicFrames)));
    }
    music.samples.resize(needed);
    // Fewer than wanted: the stream ended, or a packet failed to decode.
    const int got = stb_vorbis_get_samples_short_interleaved(decoder.get(), channels, music.samples.data() + samplesFor(frames),
                                                             static_cast<int>(samplesFor(wanted)));
    frames += got;
    if (got < wanted) break;
  }
  music.samples.resize(samplesFor(frames));
  if (frames == kMaxMusicFrames) {
    std::vector<short> next(samplesFor(1));
    music.cutAtCap = stb_vorbis_get_samples_short_interleaved(decoder.get(), channels, next.data(), channels) > 0;
  }
  music.channels = channels;
  music.frameCount = frames;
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
