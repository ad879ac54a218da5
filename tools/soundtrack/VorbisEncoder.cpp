/*
 * Encodes interleaved float samples into one Ogg Vorbis stream held in memory. Libvorbisenc is set
 * up for variable bit rate, and the three header packets are flushed onto pages of their own. The
 * samples then go in by chunks, and after each chunk every finished block is drained through the
 * bitrate manager into Ogg pages appended to one byte vector.
 */
#include "tools/soundtrack/VorbisEncoder.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>

namespace soundtrack {
namespace {

// Copies the page's header bytes and then its body bytes, the order an Ogg page has in a file.
void appendPage(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

std::vector<uint8_t> encodeVorbis(std::span<const float> interleaved, int channels, long framesPerSecond,
                                  float quality) {
  std::vector<uint8_t> out;
  if (channels <= 0) return out;
  vorbis_info info;
  vorbis_info_init(&info);
  // A nonzero result means the channel count, rate or quality was refused, and the caller gets the
  // empty vector.
  if (vorbis_encode_init_vbr(&info, channels, framesPerSecond, quality) != 0) {
    vorbis_info_clear(&info);
    return out;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "ENCODER", "show-soundtrack");
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  // A fixed serial number keeps the output reproducible.
  ogg_stream_init(&stream, 0x53484f57);

  ogg_packet header, headerComment, headerCode;
  vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &headerComment);
  ogg_stream_packetin(&stream, &headerCode);
  // Flushing forces the header packets onto pages of their own, so audio pages begin after them.
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) appendPage(out, page);

  // The division drops any trailing partial frame.
  const std::size_t frames = interleaved.size() / static_cast<std::size_t>(channels);
  constexpr std::size_t kChunk = 1024;
  bool done = false;
  // For 2500 frames the chunks are 1024, 1024 and 452, and a fourth pass with count 0 marks the
  // end of the stream so the encoder emits its last blocks.
  for (std::size_t at = 0; !done;) {
    const std::size_t count = std::min(kChunk, frames - at);
    if (count == 0) {
      vorbis_analysis_wrote(&dsp, 0);  // end of stream
    } else {
      float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(count));
      for (std::size_t i = 0; i < count; ++i) {
        for (int c = 0; c < channels; ++c) {
          // Deinterleaves, since sample c of frame at+i sits at index (at+i)*channels+c.
          buffer[c][i] = interleaved[(at + i) * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)];
        }
      }
      vorbis_analysis_wrote(&dsp, static_cast<int>(count));
      at += count;
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) {
          appendPage(out, page);
          if (ogg_page_eos(&page) != 0) done = true;
        }
      }
    }
    // Ends the loop after the end-of-stream pass even if no end-of-stream page was paged out, and
    // the flush below writes whatever remains.
    if (count == 0) done = true;
  }
  while (ogg_stream_flush(&stream, &page) != 0) appendPage(out, page);

  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

}  // namespace soundtrack
