#include "tests/audio/OggFixtures.h"

#include <unistd.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "tools/soundtrack/VorbisEncoder.h"

namespace audio::testing {
namespace {

// Vorbis packs header fields least significant bit first.
class BitWriter {
 public:
  void put(uint64_t value, int count) {
    for (int i = 0; i < count; ++i, ++bit_) {
      if (bit_ % 8 == 0) bytes_.push_back(0);
      bytes_.back() = static_cast<uint8_t>(bytes_.back() | ((value >> i) & 1u) << (bit_ % 8));
    }
  }
  std::vector<uint8_t> bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  int bit_ = 0;
};

void appendPage(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

// Builds a stream from libvorbis's headers for mono at 44100 Hz, with the
// set-up header replaced by `setup` when it is not empty, and `audio` packets
// after them.
class StreamWriter {
 public:
  explicit StreamWriter(std::span<const uint8_t> setup = {}) {
    vorbis_info_init(&info_);
    vorbis_encode_init_vbr(&info_, 1, 44100, 0.1f);
    vorbis_comment_init(&comment_);
    vorbis_analysis_init(&dsp_, &info_);
    ogg_stream_init(&stream_, 0x54455354);
    ogg_packet identification, comments, codebooks;
    vorbis_analysis_headerout(&dsp_, &comment_, &identification, &comments, &codebooks);
    std::vector<uint8_t> replaced(setup.begin(), setup.end());
    if (!replaced.empty()) {
      codebooks.packet = replaced.data();
      codebooks.bytes = static_cast<long>(replaced.size());
    }
    ogg_stream_packetin(&stream_, &identification);
    ogg_stream_packetin(&stream_, &comments);
    ogg_stream_packetin(&stream_, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&stream_, &page) != 0) appendPage(out_, page);
  }
  ~StreamWriter() {
    ogg_stream_clear(&stream_);
    vorbis_dsp_clear(&dsp_);
    vorbis_comment_clear(&comment_);
    vorbis_info_clear(&info_);
  }
  StreamWriter(const StreamWriter&) = delete;
  StreamWriter& operator=(const StreamWriter&) = delete;

  void audio(std::vector<uint8_t> bytes, int64_t granule, bool last) {
    ogg_packet packet{};
    packet.packet = bytes.data();
    packet.bytes = static_cast<long>(bytes.size());
    packet.granulepos = granule;
    packet.e_o_s = last ? 1 : 0;
    packet.packetno = ++packetNumber_;
    ogg_stream_packetin(&stream_, &packet);
    ogg_page page;
    while (ogg_stream_pageout(&stream_, &page) != 0) appendPage(out_, page);
  }

  std::vector<uint8_t> finish() {
    ogg_page page;
    while (ogg_stream_flush(&stream_, &page) != 0) appendPage(out_, page);
    return out_;
  }

 private:
  vorbis_info info_;
  vorbis_comment comment_;
  vorbis_dsp_state dsp_;
  ogg_stream_state stream_;
  int64_t packetNumber_ = 2;
  std::vector<uint8_t> out_;
};

// A set-up header's start: packet type 5, "vorbis", the codebook count.
BitWriter setupHeader(int codebooks) {
  BitWriter bits;
  bits.put(5, 8);
  for (const char c : std::string("vorbis")) bits.put(static_cast<uint8_t>(c), 8);
  bits.put(static_cast<uint64_t>(codebooks - 1), 8);
  return bits;
}

void codebookStart(BitWriter& bits, int dimensions, int entries) {
  bits.put(0x564342, 24);
  bits.put(static_cast<uint64_t>(dimensions), 16);
  bits.put(static_cast<uint64_t>(entries), 24);
}

}  // namespace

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

std::vector<uint8_t> silentPacketsOgg(int packets) {
  StreamWriter writer;
  // Audio packet, mode 1 (long blocks), long neighbours on both sides, and an
  // unused floor: the channel is silent and no residue is read.
  constexpr uint8_t kSilentLongBlock = 0b01110;
  constexpr int64_t kFramesPerPacket = 1024;
  for (int i = 0; i < packets; ++i) {
    writer.audio({kSilentLongBlock}, i * kFramesPerPacket, i + 1 == packets);
  }
  return writer.finish();
}

std::vector<uint8_t> codebookOgg(int entries, int codeLength, int dimensions, int lookupType) {
  BitWriter bits = setupHeader(1);
  codebookStart(bits, dimensions, entries);
  bits.put(1, 1);  // ordered code lengths
  bits.put(static_cast<uint64_t>(codeLength - 1), 5);
  bits.put(static_cast<uint64_t>(entries), std::bit_width(static_cast<uint32_t>(entries)));  // all of them this long
  bits.put(static_cast<uint64_t>(lookupType), 4);
  bits.put(0, 32);  // minimum value
  bits.put(0, 32);  // delta
  bits.put(0, 4);   // one bit per value
  bits.put(0, 1);   // no sequence
  bits.put(1, 1);   // the first value
  return StreamWriter(bits.bytes()).finish();
}

std::vector<uint8_t> codeLength32Ogg() {
  BitWriter bits = setupHeader(1);
  codebookStart(bits, 1, 8);
  bits.put(0, 1);   // not ordered
  bits.put(1, 1);   // sparse
  bits.put(1, 1);   // the first entry has a code,
  bits.put(31, 5);  // 32 bits long
  return StreamWriter(bits.bytes()).finish();
}

void writeFile(const std::filesystem::path& file, std::span<const uint8_t> bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::filesystem::path freshDirectory(const char* name) {
  // Every folder handed out is removed as the test process ends (by the
  // process that made it, not by a forked child).
  struct Folders {
    std::vector<std::filesystem::path> paths;
    pid_t owner = getpid();
    ~Folders() {
      std::error_code ignored;
      if (getpid() == owner) {
        for (const auto& path : paths) std::filesystem::remove_all(path, ignored);
      }
    }
  };
  static Folders folders;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / (std::string("show-audio-") + name + "-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  if (std::find(folders.paths.begin(), folders.paths.end(), dir) == folders.paths.end()) folders.paths.push_back(dir);
  return dir;
}

}  // namespace audio::testing
