// Reading and decoding the music: the whole Ogg Vorbis file at once into
// interleaved signed 16-bit frames, within fixed bounds of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace audio {

// The decoder's set-up tables and its scratch memory for each packet come
// from one arena of this size. Ordinary encodings need 90 to 230 KB (six
// channels at quality 10: 780 KB); a stream that needs more is taken as
// malformed rather than allowed to claim gigabytes.
inline constexpr std::size_t kDecoderArenaBytes = 8u << 20;

// Ten minutes at the playback rate of 44100 frames per second. A few hundred
// KB of tiny packets can declare gigabytes of samples; past this only the
// first ten minutes are kept.
inline constexpr int kMaxMusicFrames = 10 * 60 * 44100;

struct DecodedMusic {
  // Negative frame counts.
  static constexpr int kNotVorbis = -1;      // no Vorbis stream the decoder can open
  static constexpr int kSetUpTooLarge = -2;  // its set-up does not fit the decoder's arena

  int channels = 0;
  // Frames decoded (samples per channel), or one of the failures above.
  int frameCount = kNotVorbis;
  std::vector<int16_t> samples;
  // The stream went on past kMaxMusicFrames; the first ones were kept.
  bool cutAtCap = false;

  bool ok() const { return frameCount >= 0; }
};

// Decodes a whole Ogg Vorbis stream held in memory, up to kMaxMusicFrames
// frames. A packet that fails to decode ends the piece with the frames before
// it. The stream's own sample rate is not asked for: every piece plays at
// 44100 frames per second.
DecodedMusic decodeMusic(std::span<const uint8_t> bytes);

// The whole file, or nothing with `error` saying why.
std::optional<std::vector<uint8_t>> readWholeFile(const std::filesystem::path& file, std::string& error);

}  // namespace audio
