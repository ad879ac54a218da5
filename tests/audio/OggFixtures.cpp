#include "tests/audio/OggFixtures.h"

#include <cmath>
#include <fstream>
#include <string>
#include <unistd.h>

#include "tools/soundtrack/VorbisEncoder.h"

namespace audio::testing {

std::vector<uint8_t> toneOgg(int frames, int channels, long rate) {
  std::vector<float> samples(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels));
  for (int i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      const double hz = 220.0 * (1.0 + 0.25 * c);
      samples[static_cast<std::size_t>(i) * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
          static_cast<float>(0.4 * std::sin(2.0 * 3.14159265358979 * hz * i / static_cast<double>(rate)));
    }
  }
  return soundtrack::encodeVorbis(samples, channels, rate, 0.1f);
}

void writeFile(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::filesystem::path freshDirectory(const char* name) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / (std::string("show-audio-") + name + "-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace audio::testing
