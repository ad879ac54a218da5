// libFuzzer target for the music load path: decode a whole Ogg Vorbis stream
// from memory, then hand it out through the block ring as the audio thread
// would, checking that every buffer lies inside the decoded samples and that
// together they tile the piece.
#include <cstddef>
#include <cstdint>
#include <span>

#include "audio/BlockRing.h"
#include "audio/MusicDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const audio::DecodedMusic music = audio::decodeMusic(std::span<const uint8_t>(data, size));
  if (!music.ok()) return 0;
  if (music.channels <= 0) __builtin_trap();

  const int16_t* begin = music.samples.data();
  const int16_t* end = begin + static_cast<std::ptrdiff_t>(music.frameCount) * music.channels;
  audio::BlockRing ring(begin, music.channels, music.frameCount);
  const int16_t* expected = begin;
  volatile int sink = 0;
  auto check = [&](const platform::AudioBuffer& buffer) {
    if (buffer.samples != expected || buffer.frames == 0 || buffer.frames > audio::kBlockFrames) __builtin_trap();
    const int16_t* last = buffer.samples + (static_cast<std::ptrdiff_t>(buffer.frames) * music.channels) - 1;
    if (last >= end) __builtin_trap();
    // Touch both ends so that the address sanitizer checks the bounds.
    sink = sink + buffer.samples[0] + *last;
    expected = last + 1;
  };
  for (const platform::AudioBuffer& buffer : ring.initialFill()) check(buffer);
  while (auto buffer = ring.refill()) check(*buffer);
  if (expected != end) __builtin_trap();
  return 0;
}
