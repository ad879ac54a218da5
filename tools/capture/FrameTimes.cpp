/*
 * Maps video frame numbers to show times through the music's sample clock. A beat span's frames
 * are first estimated from the tempo, then stepped until videoFrameBeat agrees with both bounds.
 */
#include "tools/capture/FrameTimes.h"

#include <cmath>

#include "audio/MusicPlayer.h"

namespace capture {

namespace {
constexpr int64_t kSampleRate = 44100;
}

float videoFrameBeat(int64_t frame, int fps) {
  // Exact in integers whenever fps divides the sample rate (30, 60, 25 ...).
  const int64_t samples = (frame * kSampleRate * 2 + fps) / (2 * fps);
  return audio::showClock(static_cast<uint32_t>(samples));
}

FrameSpan videoFrames(float from, float to, int fps) {
  const double secondsPerBeat = audio::kFramesPerBeat / static_cast<double>(kSampleRate);
  int64_t first = static_cast<int64_t>(std::floor(static_cast<double>(from) * secondsPerBeat * fps));
  while (first > 0 && videoFrameBeat(first - 1, fps) >= from) --first;
  while (videoFrameBeat(first, fps) < from) ++first;
  int64_t end = static_cast<int64_t>(std::ceil(static_cast<double>(to) * secondsPerBeat * fps));
  while (end > first && videoFrameBeat(end - 1, fps) >= to) --end;
  while (videoFrameBeat(end, fps) < to) ++end;
  return {first, end - first};
}

}  // namespace capture
