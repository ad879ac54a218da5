// show-soundtrack: synthesises the show's music and writes it as Ogg Vorbis.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tools/soundtrack/Synth.h"
#include "tools/soundtrack/VorbisEncoder.h"

namespace {

// Printed on stdout for --help, and on stderr ahead of the error for any unknown or incomplete
// argument.
constexpr const char* kUsage =
    "usage: show-soundtrack [--out FILE] [--beats N] [--quality Q] [--wav FILE] [--sections]\n"
    "Synthesises the show's soundtrack (167 beats per minute, 44100 Hz stereo) and\n"
    "writes it as Ogg Vorbis.\n"
    "  --out FILE     Ogg Vorbis output (default music.ogg)\n"
    "  --beats N      length in beats, rounded up to 16-beat sections (default 128, at least 48)\n"
    "  --quality Q    Vorbis quality from -0.1 to 1 (default 0.5)\n"
    "  --wav FILE     also write the rendering as 16-bit PCM WAV, for listening and measuring\n"
    "  --sections     print the arrangement, one section per line, and exit\n"
    "  --help         this text\n";

// Returns the stream's state after the write, so it is false when the file cannot be opened or the
// write fails.
bool writeFile(const std::string& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Writes little-endian, as the WAV header and PCM data need, and put32 writes its low half first.
void put16(std::vector<char>& out, unsigned v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>((v >> 8) & 0xff));
}
void put32(std::vector<char>& out, unsigned v) {
  put16(out, v & 0xffff);
  put16(out, v >> 16);
}

// Builds a 44-byte PCM header for stereo 16-bit audio at 44100 Hz, followed by the samples. 36 is
// the header size after the RIFF size field, 176400 bytes per second is the rate times 4 bytes per
// frame, and 4 is the block alignment.
std::vector<char> wavBytes(const std::vector<float>& interleaved) {
  std::vector<char> out;
  const unsigned dataBytes = static_cast<unsigned>(interleaved.size() * 2);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  put32(out, 36 + dataBytes);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(out, 16);
  put16(out, 1);
  put16(out, 2);
  put32(out, soundtrack::kRate);
  put32(out, soundtrack::kRate * 4);
  put16(out, 4);
  put16(out, 16);
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put32(out, dataBytes);
  for (float v : interleaved) {
    const float clamped = v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
    // Scales the clamped sample by 32767 and truncates toward zero, and a negative value keeps its
    // two's complement low 16 bits, so -0.5 gives -16383, written as 0xC001.
    put16(out, static_cast<unsigned>(static_cast<int>(clamped * 32767.0f)) & 0xffff);
  }
  return out;
}

int fail(const std::string& what) {
  std::fprintf(stderr, "show-soundtrack: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string outPath = "music.ogg";
  std::string wavPath;
  int beats = 128;
  float quality = 0.5f;
  bool listSections = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // An option that needs a value but comes last falls through to the unknown-argument branch.
    const bool hasValue = i + 1 < argc;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (arg == "--out" && hasValue) {
      outPath = argv[++i];
    } else if (arg == "--wav" && hasValue) {
      wavPath = argv[++i];
    } else if (arg == "--beats" && hasValue) {
      // atoi gives 0 for text that is not a number, and the range check rejects that.
      beats = std::atoi(argv[++i]);
      if (beats < 48 || beats > 4096) return fail("--beats wants a number from 48 to 4096");
    } else if (arg == "--quality" && hasValue) {
      quality = std::strtof(argv[++i], nullptr);
      // The negated range test also refuses a NaN from strtof, which fails both comparisons.
      if (!(quality >= -0.1f && quality <= 1.0f)) return fail("--quality wants a number from -0.1 to 1");
    } else if (arg == "--sections") {
      listSections = true;
    } else {
      std::fputs(kUsage, stderr);
      return fail("unknown or incomplete argument: " + std::string(arg));
    }
  }

  const std::vector<soundtrack::Section> sections = soundtrack::arrangement(beats);
  if (listSections) {
    // Prints the starting beat of each section, 0, 16, 32 and so on, beside its name.
    for (std::size_t s = 0; s < sections.size(); ++s) {
      std::printf("%zu %s\n", s * soundtrack::kSectionBeats, soundtrack::sectionName(sections[s]));
    }
    return 0;
  }

  const std::vector<float> music = soundtrack::renderSoundtrack(beats);
  // The WAV is written before encoding, so it exists even when the encoder refuses the stream.
  if (!wavPath.empty() && !writeFile(wavPath, wavBytes(music))) return fail("cannot write " + wavPath);
  const std::vector<uint8_t> ogg = soundtrack::encodeVorbis(music, 2, soundtrack::kRate, quality);
  if (ogg.empty()) return fail("the Vorbis encoder refused the stream");
  // Copies the bytes into a char vector because writeFile takes chars.
  if (!writeFile(outPath, std::vector<char>(ogg.begin(), ogg.end()))) return fail("cannot write " + outPath);
  return 0;
}
