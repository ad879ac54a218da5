// The show's music and its only clock.
#pragma once

#include <cstdint>

namespace audio {

// Decodes "music.ogg" from the working directory and starts the audio thread,
// which opens the device, queues the first blocks and leaves it paused.
// False (after one warning line) when there is nothing to play.
bool startMusic();

// Resumes the paused device; from now on the position grows.
void resumeMusic();

// Frames the device has played since it was opened.
uint32_t musicPosition();

// Asks the audio thread to stop and waits for it, at most 10 s.
bool stopMusic();

// The show clock: a play position in frames as beats at 167 beats per minute.
float showClock(uint32_t frames);

}  // namespace audio
