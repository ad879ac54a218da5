#include "audio/MusicPlayer.h"

namespace audio {

// Silent until streaming lands: the clock stays at beat 0.
bool startMusic() { return false; }
void resumeMusic() {}
uint32_t musicPosition() { return 0; }
bool stopMusic() { return true; }

float showClock(uint32_t frames) {
  return static_cast<float>(static_cast<double>(static_cast<float>(frames)) / 15844.3125);
}

}  // namespace audio
