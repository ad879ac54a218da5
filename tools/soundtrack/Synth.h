// The show's soundtrack, synthesised: an original piece at 167 beats per
// minute in A minor, built from 16-beat sections.
#pragma once

#include <string>
#include <vector>

namespace soundtrack {

inline constexpr int kRate = 44100;
inline constexpr double kBeatsPerMinute = 167.0;
inline constexpr double kFramesPerBeat = kRate * 60.0 / kBeatsPerMinute;  // 15844.3125
inline constexpr int kSectionBeats = 16;

enum class Section { Intro, Build, Main, Break, Finale, Tail };

const char* sectionName(Section section);

// The arrangement for a piece of `beats` beats, rounded up to whole sections
// and at least three: intro, build, then main, main, break, finale, finale
// over and over, and a tail for the last 16 beats.
std::vector<Section> arrangement(int beats);

// Interleaved stereo at 44100 Hz for the whole arrangement, exactly
// round(sections * 16 * 15844.3125) frames, peaking at -2 dBFS. Beat b starts
// at frame round(b * 15844.3125).
std::vector<float> renderSoundtrack(int beats);

}  // namespace soundtrack
