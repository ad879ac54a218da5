// When each frame of a captured video is shown.
#pragma once

#include <cstdint>

namespace capture {

// The show time of video frame n: the show clock at second n / fps of the
// music, that is at sample frame round(n * 44100 / fps).
float videoFrameBeat(int64_t frame, int fps);

// The video frames whose show time lies in [from, to).
struct FrameSpan {
  int64_t first;
  int64_t count;
};
FrameSpan videoFrames(float from, float to, int fps);

}  // namespace capture
