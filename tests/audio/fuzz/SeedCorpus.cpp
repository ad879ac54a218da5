// Writes a few small Ogg Vorbis streams as the fuzzer's starting corpus.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/audio/OggFixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
    return 1;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  struct Seed {
    const char* name;
    int frames, channels;
    long rate;
  };
  const Seed seeds[] = {
      {"mono-1000", 1000, 1, 44100},      {"stereo-4097", 4097, 2, 44100}, {"stereo-48k-9000", 9000, 2, 48000},
      {"six-channels-700", 700, 6, 44100}, {"stereo-1", 1, 2, 22050},
  };
  for (const Seed& seed : seeds) {
    audio::testing::writeFile(dir / (std::string(seed.name) + ".ogg"),
                              audio::testing::toneOgg(seed.frames, seed.channels, seed.rate));
  }
  return 0;
}
