// Writes a few small Ogg Vorbis streams as the fuzzer's starting corpus, and
// the malformed streams that once made the decoder leak, claim gigabytes or
// write past its memory, to be run once each under the leak checker.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/audio/OggFixtures.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SEED_DIRECTORY REPRODUCER_DIRECTORY\n", argv[0]);
    return 1;
  }
  namespace fixtures = audio::testing;
  const std::filesystem::path seedDir = argv[1];
  const std::filesystem::path reproducerDir = argv[2];
  std::filesystem::create_directories(seedDir);
  std::filesystem::create_directories(reproducerDir);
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
    fixtures::writeFile(seedDir / (std::string(seed.name) + ".ogg"), fixtures::toneOgg(seed.frames, seed.channels, seed.rate));
  }
  // Leaked its code lengths when the decoder allocated with malloc.
  fixtures::writeFile(reproducerDir / "setup-leak.ogg", fixtures::codeLength32Ogg());
  // A 1 GB lattice table, allocated and filled.
  fixtures::writeFile(reproducerDir / "huge-codebook.ogg", fixtures::codebookOgg(1 << 23, 23, 30, 1));
  // Table sizes that wrap to a negative int.
  fixtures::writeFile(reproducerDir / "wrapping-codebook.ogg", fixtures::codebookOgg(65536, 16, 32512, 2));
  return 0;
}
