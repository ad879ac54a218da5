// Ogg Vorbis encoding through libvorbisenc, for the soundtrack and for test
// fixtures made on the fly.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace soundtrack {

// Encodes interleaved samples in [-1, 1] as one Ogg Vorbis stream at variable
// bit rate (`quality` from -0.1 to 1). Empty when libvorbisenc refuses the
// channel count or rate.
std::vector<uint8_t> encodeVorbis(std::span<const float> interleaved, int channels, long framesPerSecond,
                                  float quality = 0.5f);

}  // namespace soundtrack
