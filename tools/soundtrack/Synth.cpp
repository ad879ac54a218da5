/*
 * Renders the soundtrack offline into one interleaved stereo float buffer. arrangement turns a
 * beat count into a list of sections. renderSection writes each section's notes, produced by small
 * per-note voice functions, into three buses: dry, ducked and the reverb send. renderSoundtrack
 * then sums dry with ducked times the kick-driven pumpCurve, adds the reverb of the send bus,
 * saturates, scales the peak to -2 dBFS and fades out the last four beats. Noise is seeded from
 * start frames or fixed values, so the same beat count renders the same samples.
 */
#include "tools/soundtrack/Synth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace soundtrack {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kSecondsPerBeat = 60.0 / kBeatsPerMinute;

// Rounds to the nearest frame, so notes on the same beat in different voices start on the same
// frame.
int64_t frameAt(double beat) { return std::llround(beat * kFramesPerBeat); }
// Equal-tempered pitch with note 69 at 440 Hz: note 81 gives 880 Hz and note 45 gives 110 Hz.
double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Deterministic white noise in [-1, 1].
class Noise {
 public:
  // The multiply makes adjacent seeds, such as start frames one apart, begin from far-apart
  // states.
  explicit Noise(uint32_t seed) : state_(seed * 2654435761u + 1u) {}
  double next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // Maps the unsigned state range 0 to 2^32-1 onto -1 up to just under 1.
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  uint32_t state_;
};

// Band-limited step correction (PolyBLEP) for the naive saw and pulse.
double polyBlep(double t, double dt) {
  // t is the phase in 0..1 and dt the phase step per sample. The result is non-zero only within
  // one step on either side of the wrap. At t = 0 it returns -1, and just below t = 1 it
  // approaches +1, so 2t-1 minus this meets 0 on both sides of the wrap instead of jumping from +1
  // to -1.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

double saw(double phase, double dt) { return 2.0 * phase - 1.0 - polyBlep(phase, dt); }

double pulse(double phase, double dt, double width) {
  // The difference of two saws offset by width is high for that fraction of each cycle: width 0.3
  // is high 30% of the time. The floor keeps the shifted phase in 0..1, as polyBlep expects.
  double shifted = phase + width;
  shifted -= std::floor(shifted);
  return saw(phase, dt) - saw(shifted, dt);
}

// State-variable filter in the trapezoidal form of Zavalishin, "The Art of VA
// Filter Design": stays stable while the cutoff moves every sample.
class Svf {
 public:
  struct Out {
    double low, band, high;
  };
  Out process(double input, double cutoffHz, double resonance) {
    // g is the prewarped integrator gain. The clamp bounds cutoffs that callers sweep, such as the
    // riser's 300 to 7500 Hz.
    const double g = std::tan(kPi * std::clamp(cutoffHz, 20.0, 18000.0) / kRate);
    // k is the damping. Resonance 0 gives k = 2, and resonance capped at 0.95 gives k = 0.1, so k
    // never reaches 0.
    const double k = 2.0 - 2.0 * std::clamp(resonance, 0.0, 0.95);
    const double a1 = 1.0 / (1.0 + g * (g + k));
    const double a2 = g * a1;
    const double a3 = g * a2;
    // One trapezoidal step: v1 (band) and v2 (low) are solved from the two integrator states,
    // which are then advanced as 2v minus the old state.
    const double v3 = input - ic2_;
    const double v1 = a1 * ic1_ + a2 * v3;
    const double v2 = ic2_ + a2 * ic1_ + a3 * v3;
    ic1_ = 2.0 * v1 - ic1_;
    ic2_ = 2.0 * v2 - ic2_;
    return {v2, v1, input - k * v1 - v2};
  }

 private:
  // The integrator states carry over between calls, so one Svf must serve one continuous signal;
  // each voice makes its own.
  double ic1_ = 0.0, ic2_ = 0.0;
};

// Attack, then hold until `gate` seconds, then an exponential release.
double gateEnvelope(double t, double attack, double gate, double release) {
  // Example with attack 0.004 s, gate 0.2 s and release 0.02 s: at 0.002 s the level is 0.5, at
  // 0.1 s it is 1, and at 0.22 s it is e^-1, about 0.37. A gate shorter than the attack releases
  // from a partial rise.
  if (t < 0.0) return 0.0;
  const double rise = attack > 0.0 ? std::min(1.0, t / attack) : 1.0;
  if (t < gate) return rise;
  return rise * std::exp(-(t - gate) / release);
}

struct Stereo {
  std::vector<float> samples;  // interleaved
  explicit Stereo(std::size_t frames) : samples(frames * 2, 0.0f) {}
  std::size_t frames() const { return samples.size() / 2; }
  void add(int64_t frame, double left, double right) {
    // Samples outside the buffer are dropped, so echoes and tails that run past the end are cut
    // instead of written beyond it.
    if (frame < 0 || static_cast<std::size_t>(frame) >= frames()) return;
    samples[static_cast<std::size_t>(frame) * 2] += static_cast<float>(left);
    samples[static_cast<std::size_t>(frame) * 2 + 1] += static_cast<float>(right);
  }
};

// Equal-power pan, -1 left to +1 right.
std::array<double, 2> panGains(double pan) {
  // Pan -1 gives angle 0 and gains (1, 0). Pan 0 gives pi/4 and 0.707 on both sides. In every
  // position left² plus right² stays 1.
  const double angle = (pan + 1.0) * kPi / 4.0;
  return {std::cos(angle), std::sin(angle)};
}

struct Buses {
  Stereo dry;     // straight to the master
  Stereo ducked;  // pumped by the kick
  Stereo send;    // into the reverb
  explicit Buses(std::size_t frames) : dry(frames), ducked(frames), send(frames) {}
};

// --- drums -------------------------------------------------------------------

void kick(Buses& bus, double beat, double velocity) {
  const int64_t start = frameAt(beat);
  // Seeding from the start frame gives each hit its own click, yet the same one on every render.
  Noise noise(static_cast<uint32_t>(start));
  double phase = 0.0;
  const int64_t length = static_cast<int64_t>(0.45 * kRate);
  for (int64_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // Pitch falls from 168 Hz at the onset toward 48 Hz with a 28 ms time constant. The phase is
    // accumulated because the frequency changes every sample.
    const double hz = 48.0 + 120.0 * std::exp(-t / 0.028);
    phase += hz / kRate;
    const double body = std::sin(2.0 * kPi * phase) * std::exp(-t / 0.32);
    const double click = noise.next() * std::exp(-t / 0.0015) * 0.35;
    // tanh rounds off body plus click after a drive of 1.6, before the velocity scaling.
    const double v = std::tanh(1.6 * (body + click)) * velocity * 0.7;
    bus.dry.add(start + i, v, v);
  }
}

void snare(Buses& bus, double beat, double velocity) {
  const int64_t start = frameAt(beat);
  // The XOR gives snare noise a seed different from a kick or hat starting on the same frame.
  Noise noise(static_cast<uint32_t>(start) ^ 0x5a5au);
  Svf filter;
  const int64_t length = static_cast<int64_t>(0.32 * kRate);
  double phase = 0.0;
  for (int64_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / kRate;
    phase += (185.0 + 60.0 * std::exp(-t / 0.01)) / kRate;
    const double tone = std::sin(2.0 * kPi * phase) * std::exp(-t / 0.05) * 0.55;
    const double rattle = filter.process(noise.next(), 3800.0, 0.2).band * std::exp(-t / 0.09) * 1.4;
    const double v = (tone + rattle) * velocity * 0.75;
    // Slightly right on the dry bus (left at 0.95), with a quarter sent to the reverb.
    bus.dry.add(start + i, v * 0.95, v);
    bus.send.add(start + i, v * 0.25, v * 0.25);
  }
}

void hat(Buses& bus, double beat, double velocity, bool open) {
  const int64_t start = frameAt(beat);
  Noise noise(static_cast<uint32_t>(start) ^ 0xa11u);
  Svf filter;
  const double decay = open ? 0.16 : 0.028;
  // The length is six decay time constants, where the envelope is e^-6, about 0.25%: 0.168 s
  // closed and 0.96 s open.
  const int64_t length = static_cast<int64_t>(decay * 6.0 * kRate);
  const auto [left, right] = panGains(0.3);
  for (int64_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double v = filter.process(noise.next(), 8000.0, 0.1).high * std::exp(-t / decay) * velocity * 0.45;
    bus.dry.add(start + i, v * left, v * right);
  }
}

void crash(Buses& bus, double beat, double velocity) {
  const int64_t start = frameAt(beat);
  // Separate noise and a separate filter per side keep the two channels uncorrelated.
  Noise noiseLeft(static_cast<uint32_t>(start) ^ 0xc0u), noiseRight(static_cast<uint32_t>(start) ^ 0xc1u);
  Svf filterLeft, filterRight;
  const int64_t length = static_cast<int64_t>(2.5 * kRate);
  for (int64_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const double envelope = std::exp(-t / 0.7) * velocity * 0.25;
    bus.dry.add(start + i, filterLeft.process(noiseLeft.next(), 6000.0, 0.1).high * envelope,
                filterRight.process(noiseRight.next(), 6000.0, 0.1).high * envelope);
  }
}

// Filtered noise sweeping up over `beats`, into the next downbeat.
void riser(Buses& bus, double beat, double beats) {
  const int64_t start = frameAt(beat);
  // Rounded end minus rounded start, so the riser stops exactly at the frame of beat + beats.
  const int64_t length = frameAt(beat + beats) - start;
  // The seeds are fixed, so every riser uses the same noise.
  Noise noiseLeft(0x7157u), noiseRight(0x7158u);
  Svf filterLeft, filterRight;
  for (int64_t i = 0; i < length; ++i) {
    const double x = static_cast<double>(i) / static_cast<double>(length);
    // The cutoff rises exponentially from 300 Hz toward 7500 Hz, and the gain grows with x², from
    // 0 toward 0.18.
    const double cutoff = 300.0 * std::pow(25.0, x);
    const double gain = 0.18 * x * x;
    bus.ducked.add(start + i, filterLeft.process(noiseLeft.next(), cutoff, 0.6).band * gain,
                   filterRight.process(noiseRight.next(), cutoff, 0.6).band * gain);
  }
}

// --- pitched voices ----------------------------------------------------------

// Rolling bass: two detuned saws and a sub sine an octave down, through a
// low-pass whose cutoff follows a per-note envelope.
void bass(Buses& bus, double beat, double beats, double note, double velocity, double cutoff, double sub) {
  const int64_t start = frameAt(beat);
  // The gate is 85% of the note's length in seconds, leaving a gap before the next note. The
  // length adds 80 ms for the 20 ms release.
  const double gate = beats * kSecondsPerBeat * 0.85;
  const int64_t length = static_cast<int64_t>((gate + 0.08) * kRate);
  const double hz = midiHz(note);
  double phaseA = 0.0, phaseB = 0.25, phaseSub = 0.0;
  Svf filter;
  for (int64_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The two saws are detuned 0.4% up and down around the note.
    const double dtA = hz * 1.004 / kRate, dtB = hz * 0.996 / kRate;
    phaseA += dtA;
    // The saw phases are wrapped to 0..1 for saw and polyBlep. The sub phase feeds only sin and is
    // left unwrapped.
    phaseA -= std::floor(phaseA);
    phaseB += dtB;
    phaseB -= std::floor(phaseB);
    phaseSub += hz * 0.5 / kRate;
    const double raw = 0.5 * (saw(phaseA, dtA) + saw(phaseB, dtB));
    // The cutoff starts at 2.8 times the given value and settles toward 0.6 times it with a 70 ms
    // constant. For example, 900 moves from 2520 Hz toward 540 Hz.
    const double f = filter.process(raw, cutoff * (0.6 + 2.2 * std::exp(-t / 0.07)), 0.35).low;
    const double envelope = gateEnvelope(t, 0.004, gate, 0.02);
    const double v = (f * 0.32 + std::sin(2.0 * kPi * phaseSub) * sub) * envelope * velocity;
    bus.ducked.add(start + i, v, v);
  }
}

// Pad: three detuned saws per note, spread across the stereo field, slow attack.
void pad(Buses& bus, double beat, double beats, const std::array<int, 3>& chord, double velocity, double brightness) {
  const int64_t start = frameAt(beat);
  const double gate = beats * kSecondsPerBeat;
  const double release = 0.6;
  // The length runs five release constants past the gate, where the tail is below 1%.
  const int64_t length = static_cast<int64_t>((gate + release * 5.0) * kRate);
  constexpr std::array<double, 3> kDetune{-0.11, 0.0, 0.12};
  constexpr std::array<double, 3> kPan{-0.7, 0.0, 0.7};
  // Three notes times three detunings gives nine saws. Each has its own filter state and is
  // rendered over the whole length in turn.
  for (std::size_t n = 0; n < chord.size(); ++n) {
    for (std::size_t d = 0; d < kDetune.size(); ++d) {
      const double hz = midiHz(chord[n] + kDetune[d]);
      const double dt = hz / kRate;
      // Staggered start phases keep the nine saws from starting in step.
      double phase = static_cast<double>((n * 3 + d) % 7) / 7.0;
      Svf filter;
      const auto [left, right] = panGains(kPan[d]);
      for (int64_t i = 0; i < length; ++i) {
        const double t = static_cast<double>(i) / kRate;
        phase += dt;
        phase -= std::floor(phase);
        // The cutoff wobbles by ±25% at 0.2 Hz.
        const double cutoff = brightness * (1.0 + 0.25 * std::sin(2.0 * kPi * 0.2 * t));
        const double v = filter.process(saw(phase, dt), cutoff, 0.2).low * gateEnvelope(t, 0.35, gate, release) *
                         velocity * 0.065;
        bus.ducked.add(start + i, v * left, v * right);
        bus.send.add(start + i, v * left * 0.5, v * right * 0.5);
      }
    }
  }
}

// Lead: a narrow pulse and a saw with delayed vibrato.
void lead(Buses& bus, double beat, double beats, double note, double velocity, double pan) {
  const int64_t start = frameAt(beat);
  const double gate = beats * kSecondsPerBeat * 0.92;
  const int64_t length = static_cast<int64_t>((gate + 0.4) * kRate);
  const double hz = midiHz(note);
  double phase = 0.0, phaseSaw = 0.5;
  Svf filter;
  const auto [left, right] = panGains(pan);
  for (int64_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The vibrato depth ramps from 0 at 0.15 s to ±0.6% at 0.35 s, at 5.5 Hz.
    const double vibrato = 1.0 + 0.006 * std::min(1.0, std::max(0.0, (t - 0.15) / 0.2)) * std::sin(2.0 * kPi * 5.5 * t);
    const double dt = hz * vibrato / kRate;
    phase += dt;
    phase -= std::floor(phase);
    // The saw runs 0.3% sharp of the pulse.
    phaseSaw += dt * 1.003;
    phaseSaw -= std::floor(phaseSaw);
    const double raw = 0.6 * pulse(phase, dt, 0.3) + 0.4 * saw(phaseSaw, dt * 1.003);
    const double f = filter.process(raw, 2400.0 + 3500.0 * std::exp(-t / 0.12), 0.25).low;
    const double v = f * gateEnvelope(t, 0.008, gate, 0.09) * velocity * 0.2;
    bus.dry.add(start + i, v * left, v * right);
    // The send is equal on both sides, whatever the pan.
    bus.send.add(start + i, v * 0.7, v * 0.7);
  }
}

// A short plucked sine with a touch of its octave.
void pluck(Buses& bus, double beat, double note, double velocity, double pan) {
  const int64_t start = frameAt(beat);
  const int64_t length = static_cast<int64_t>(0.5 * kRate);
  const double hz = midiHz(note);
  const auto [left, right] = panGains(pan);
  for (int64_t i = 0; i < length; ++i) {
    const double t = static_cast<double>(i) / kRate;
    // The octave partial fades with a 50 ms constant inside the 110 ms decay. The 2 ms ramp
    // softens the onset. The phase is hz*t because the pitch is constant.
    const double v = (std::sin(2.0 * kPi * hz * t) + 0.3 * std::sin(4.0 * kPi * hz * t) * std::exp(-t / 0.05)) *
                     std::exp(-t / 0.11) * std::min(1.0, t / 0.002) * velocity * 0.12;
    bus.ducked.add(start + i, v * left, v * right);
    bus.send.add(start + i, v * left * 0.6, v * right * 0.6);
  }
}

// --- the music ---------------------------------------------------------------

struct Chord {
  int bassNote;
  std::array<int, 3> pad;
  std::array<int, 4> arp;
};

// i - VI - III - VII in A minor, one bar each.
constexpr std::array<Chord, 4> kProgression{{
    {45, {57, 60, 64}, {69, 72, 76, 81}},  // Am
    {41, {57, 60, 65}, {65, 69, 72, 77}},  // F
    {48, {55, 60, 64}, {67, 72, 76, 79}},  // C
    {43, {55, 59, 62}, {67, 71, 74, 79}},  // G
}};

// Start beat within the sixteen-beat phrase, length in beats, and MIDI note.
struct MelodyNote {
  double beat, beats;
  int note;
};

// Sixteen beats of melody over the progression.
constexpr std::array<MelodyNote, 17> kMelody{{
    {0.0, 1.0, 76}, {1.0, 0.5, 72}, {1.5, 0.5, 74}, {2.0, 1.5, 76}, {3.5, 0.5, 79},
    {4.0, 1.5, 81}, {5.5, 0.5, 79}, {6.0, 1.0, 77}, {7.0, 1.0, 76},
    {8.0, 1.0, 79}, {9.0, 0.5, 76}, {9.5, 0.5, 74}, {10.0, 1.5, 72}, {11.5, 0.5, 74},
    {12.0, 1.5, 74}, {13.5, 1.0, 71}, {14.5, 1.5, 74},
}};

// Drum patterns on sixteenth-note steps of one bar.
constexpr std::array<int, 2> kDrivingKicks{0, 10};
// Steps are sixteenths, so snares at steps 4 and 12 fall on beats 1 and 3, and the kicks above
// fall on beats 0 and 2.5.
constexpr std::array<int, 2> kDrivingSnares{4, 12};

void drivingDrums(Buses& bus, double bar, bool busy) {
  for (int step : kDrivingKicks) kick(bus, bar + step * 0.25, 1.0);
  for (int step : kDrivingSnares) snare(bus, bar + step * 0.25, 1.0);
  // Eighth-note hats, louder on the beat, with an open hat on the last eighth. busy adds soft hats
  // on the off sixteenths.
  for (int step = 0; step < 16; step += 2) {
    if (step == 14) {
      hat(bus, bar + step * 0.25, 0.7, true);
    } else {
      hat(bus, bar + step * 0.25, step % 4 == 0 ? 0.8 : 0.5, false);
    }
    if (busy) hat(bus, bar + (step + 1) * 0.25, 0.22, false);
  }
  // bar + 3.75 is the last sixteenth of this bar.
  if (busy) snare(bus, bar + 3.75, 0.25);  // ghost note into the next bar
}

void rollingBass(Buses& bus, double bar, const Chord& chord, double cutoff, double velocity) {
  // Eighth notes: root, root, octave, root, rest, root, fifth, root.
  constexpr std::array<int, 8> kOffsets{0, 0, 12, 0, -100, 0, 7, 0};
  for (std::size_t i = 0; i < kOffsets.size(); ++i) {
    // -100 marks a rest; any offset below -12 is skipped.
    if (kOffsets[i] < -12) continue;
    // Eighth notes of 0.5 beats; the first of the bar is at full velocity and the rest at 80%.
    bass(bus, bar + static_cast<double>(i) * 0.5, 0.5, chord.bassNote + kOffsets[i], i == 0 ? velocity : velocity * 0.8,
         cutoff, 0.22);
  }
}

void melody(Buses& bus, double start, int transpose, double velocity, bool doubled) {
  for (const MelodyNote& m : kMelody) {
    lead(bus, start + m.beat, m.beats, m.note + transpose, velocity, 0.0);
    // doubled adds the line an octave lower, quieter and a little left.
    if (doubled) lead(bus, start + m.beat, m.beats, m.note + transpose - 12, velocity * 0.6, -0.2);
    // A dotted-eighth echo, off to the side.
    lead(bus, start + m.beat + 0.75, m.beats, m.note + transpose, velocity * 0.3, 0.6);
  }
}

void arpeggio(Buses& bus, double bar, const Chord& chord, double velocity) {
  for (int step = 0; step < 16; ++step) {
    // Cycles through the four arpeggio notes on sixteenths, accenting each quarter and alternating
    // the pan left and right.
    const int note = chord.arp[static_cast<std::size_t>(step % 4)];
    pluck(bus, bar + step * 0.25, note, velocity * (step % 4 == 0 ? 1.0 : 0.7), step % 2 == 0 ? -0.5 : 0.5);
  }
}

void renderSection(Buses& bus, Section section, double start, bool lastOfKind) {
  for (int barIndex = 0; barIndex < 4; ++barIndex) {
    const double bar = start + barIndex * 4.0;
    const Chord& chord = kProgression[static_cast<std::size_t>(barIndex)];
    // x is the section progress at the start of each bar. It steps up velocity, cutoff and
    // brightness bar by bar.
    const double x = (barIndex * 4.0) / kSectionBeats;  // progress through the section
    switch (section) {
      case Section::Intro:
        pad(bus, bar, 4.0, chord.pad, 1.3 + 0.5 * x, 1400.0 + 1400.0 * x);
        arpeggio(bus, bar, chord, 0.5 + 0.5 * x);
        if (barIndex >= 2) {
          for (int step = 0; step < 16; step += 2) hat(bus, bar + step * 0.25, 0.35, false);
        }
        break;
      case Section::Build:
        for (int b = 0; b < 4; ++b) kick(bus, bar + b, 0.9);
        for (int step = 0; step < 16; step += 2) hat(bus, bar + step * 0.25, step % 4 == 0 ? 0.6 : 0.4, false);
        if (barIndex >= 2) {
          snare(bus, bar + 1.0, 0.8);
          snare(bus, bar + 3.0, 0.8);
        }
        if (barIndex == 3) {
          // A sixteenth-note roll on the build's last bar, with velocity rising from 0.25 to 1.0,
          // under the riser.
          for (int step = 0; step < 16; ++step) snare(bus, bar + step * 0.25, 0.25 + 0.05 * step);
          riser(bus, bar, 4.0);
        }
        rollingBass(bus, bar, chord, 250.0 + 900.0 * x, 0.8);
        pad(bus, bar, 4.0, chord.pad, 0.9, 1400.0 + 1200.0 * x);
        break;
      case Section::Main:
        drivingDrums(bus, bar, lastOfKind);
        rollingBass(bus, bar, chord, 900.0, 1.0);
        pad(bus, bar, 4.0, chord.pad, 0.8, 3000.0);
        break;
      case Section::Break:
        pad(bus, bar, 4.0, chord.pad, 1.1, 1600.0);
        arpeggio(bus, bar, chord, 0.6);
        bass(bus, bar, 4.0, chord.bassNote - 12, 0.4, 120.0, 0.35);
        if (barIndex == 3) riser(bus, bar, 4.0);
        break;
      case Section::Finale:
        drivingDrums(bus, bar, true);
        rollingBass(bus, bar, chord, 1300.0, 1.0);
        pad(bus, bar, 4.0, chord.pad, 0.9, 3400.0);
        arpeggio(bus, bar, chord, 0.35);
        break;
      case Section::Tail:
        break;
    }
  }
  // These parts are laid once per section from its first beat, not once per bar.
  switch (section) {
    case Section::Main:
      crash(bus, start, 0.9);
      // The melody plays only in the last of consecutive Main sections.
      if (lastOfKind) melody(bus, start, 0, 0.85, false);
      break;
    case Section::Break:
      melody(bus, start, -12, 0.55, false);
      break;
    case Section::Finale:
      crash(bus, start, 1.0);
      // The last Finale plays the melody an octave up and quieter.
      melody(bus, start, lastOfKind ? 12 : 0, lastOfKind ? 0.7 : 0.9, true);
      break;
    case Section::Tail: {
      // One last downbeat and the tonic left ringing out.
      const Chord& home = kProgression[0];
      kick(bus, start, 1.0);
      crash(bus, start, 1.0);
      bass(bus, start, 6.0, home.bassNote, 0.8, 300.0, 0.35);
      pad(bus, start, 8.0, home.pad, 1.1, 1800.0);
      lead(bus, start, 6.0, 81, 0.75, 0.0);
      break;
    }
    default:
      break;
  }
}

// Kick-triggered gain on the ducked bus: the pad and arpeggio breathe with the beat.
std::vector<double> pumpCurve(const std::vector<Section>& sections, std::size_t frames) {
  std::vector<double> gain(frames, 1.0);
  for (std::size_t s = 0; s < sections.size(); ++s) {
    if (sections[s] != Section::Main && sections[s] != Section::Finale) continue;
    for (int barIndex = 0; barIndex < 4; ++barIndex) {
      for (int step : kDrivingKicks) {
        // Section s starts at beat s*kSectionBeats, as in renderSoundtrack, so each duck lines up
        // with the kicks drivingDrums placed.
        const int64_t start = frameAt(static_cast<double>(s) * kSectionBeats + barIndex * 4.0 + step * 0.25);
        for (int64_t i = 0; i < static_cast<int64_t>(0.3 * kRate); ++i) {
          if (start + i >= static_cast<int64_t>(frames)) break;
          // Each duck starts at a gain of 0.55 and recovers toward 1 with a 90 ms constant over
          // 0.3 s.
          const double duck = 1.0 - 0.45 * std::exp(-static_cast<double>(i) / kRate / 0.09);
          double& g = gain[static_cast<std::size_t>(start + i)];
          // Where ducks overlap, min keeps the deepest gain instead of multiplying them.
          g = std::min(g, duck);
        }
      }
    }
  }
  return gain;
}

// A small Schroeder-Moorer reverb: parallel damped combs into series all-passes
// per channel, with slightly different lengths left and right.
void reverb(const Stereo& send, Stereo& out, double mix) {
  constexpr std::array<int, 4> kCombs{1557, 1617, 1491, 1422};
  constexpr std::array<int, 2> kAllPasses{556, 441};
  for (int channel = 0; channel < 2; ++channel) {
    // The right channel adds 23 samples to each delay length.
    const int spread = channel * 23;
    std::array<std::vector<double>, 4> combs;
    std::array<std::size_t, 4> combAt{};
    std::array<double, 4> damp{};
    for (std::size_t c = 0; c < combs.size(); ++c) combs[c].assign(static_cast<std::size_t>(kCombs[c] + spread), 0.0);
    std::array<std::vector<double>, 2> passes;
    std::array<std::size_t, 2> passAt{};
    for (std::size_t a = 0; a < passes.size(); ++a) passes[a].assign(static_cast<std::size_t>(kAllPasses[a] + spread), 0.0);
    for (std::size_t i = 0; i < send.frames(); ++i) {
      const double input = send.samples[i * 2 + static_cast<std::size_t>(channel)];
      double sum = 0.0;
      for (std::size_t c = 0; c < combs.size(); ++c) {
        double& cell = combs[c][combAt[c]];
        const double delayed = cell;
        // A one-pole low-pass in the comb feedback takes treble off each repeat, and 0.82 sets how
        // fast the repeats decay.
        damp[c] = delayed * 0.6 + damp[c] * 0.4;
        cell = input + damp[c] * 0.82;
        combAt[c] = (combAt[c] + 1) % combs[c].size();
        sum += delayed;
      }
      // The four combs are averaged, then passed through two all-passes in series with gain 0.5.
      double y = sum * 0.25;
      for (std::size_t a = 0; a < passes.size(); ++a) {
        double& cell = passes[a][passAt[a]];
        const double delayed = cell;
        cell = y + delayed * 0.5;
        y = delayed - y * 0.5;
        passAt[a] = (passAt[a] + 1) % passes[a].size();
      }
      out.samples[i * 2 + static_cast<std::size_t>(channel)] += static_cast<float>(y * mix);
    }
  }
}

}  // namespace

const char* sectionName(Section section) {
  switch (section) {
    case Section::Intro: return "intro";
    case Section::Build: return "build";
    case Section::Main: return "main";
    case Section::Break: return "break";
    case Section::Finale: return "finale";
    case Section::Tail: return "tail";
  }
  // Reached only for a value outside the enumerators.
  return "?";
}

std::vector<Section> arrangement(int beats) {
  // Computes ceil(beats / kSectionBeats), with at least 3 so that Intro, Build and Tail always
  // fit.
  const int count = std::max(3, (beats + kSectionBeats - 1) / kSectionBeats);
  constexpr std::array<Section, 5> kCycle{Section::Main, Section::Main, Section::Break, Section::Finale,
                                          Section::Finale};
  std::vector<Section> sections{Section::Intro, Section::Build};
  // Fills the space between Build and Tail by repeating the cycle. Example: count 7 gives Intro,
  // Build, Main, Main, Break, Finale, Tail; count 3 gives Intro, Build, Tail.
  for (int i = 0; static_cast<int>(sections.size()) < count - 1; ++i) {
    sections.push_back(kCycle[static_cast<std::size_t>(i) % kCycle.size()]);
  }
  sections.push_back(Section::Tail);
  return sections;
}

std::vector<float> renderSoundtrack(int beats) {
  const std::vector<Section> sections = arrangement(beats);
  // The length is a whole number of sections, so it can exceed the requested beats. Tails ringing
  // past it are cut by Stereo::add.
  const std::size_t frames = static_cast<std::size_t>(frameAt(static_cast<double>(sections.size()) * kSectionBeats));
  Buses bus(frames);
  for (std::size_t s = 0; s < sections.size(); ++s) {
    // True when the next section differs or none follows: in Main, Main, Break only the second
    // Main gets it.
    const bool lastOfKind = s + 1 >= sections.size() || sections[s + 1] != sections[s];
    renderSection(bus, sections[s], static_cast<double>(s) * kSectionBeats, lastOfKind);
  }

  Stereo master(frames);
  const std::vector<double> pump = pumpCurve(sections, frames);
  for (std::size_t i = 0; i < frames; ++i) {
    for (std::size_t c = 0; c < 2; ++c) {
      master.samples[i * 2 + c] = bus.dry.samples[i * 2 + c] + static_cast<float>(bus.ducked.samples[i * 2 + c] * pump[i]);
    }
  }
  reverb(bus.send, master, 0.35);

  // Gentle saturation, then the peak to -2 dBFS (headroom for the codec); the
  // last beats fade to silence.
  float peak = 0.0f;
  for (float& v : master.samples) {
    // tanh(1.2v)/1.2 stays close to v for small values and levels off at ±0.83.
    v = static_cast<float>(std::tanh(1.2 * v) / 1.2);
    peak = std::max(peak, std::fabs(v));
  }
  // Brings the peak to 10^(-2/20), about 0.794. A silent buffer with peak 0 is left unscaled
  // instead of divided by zero.
  const double scale = peak > 0.0f ? std::pow(10.0, -2.0 / 20.0) / peak : 1.0;
  const std::size_t fadeFrames = static_cast<std::size_t>(frameAt(4.0));
  for (std::size_t i = 0; i < frames; ++i) {
    // A linear fade over the last four beats: 1 on its first frame, down to 1/fadeFrames on the
    // last.
    const double fade = i + fadeFrames >= frames ? static_cast<double>(frames - i) / static_cast<double>(fadeFrames) : 1.0;
    master.samples[i * 2] = static_cast<float>(master.samples[i * 2] * scale * fade);
    master.samples[i * 2 + 1] = static_cast<float>(master.samples[i * 2 + 1] * scale * fade);
  }
  // The buffer is moved out rather than copied.
  return std::move(master.samples);
}

}  // namespace soundtrack
