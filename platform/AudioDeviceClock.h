// The play position of a callback-driven audio device, estimated from what
// the device's callbacks take and a high-resolution timer.
//
// A callback device (SDL2) reports no hardware position. What is known is the
// stream of frames the callbacks have taken and the size of the buffer that
// sits between a callback and the speaker. Right after a callback that took the
// stream up to frame D, the speaker is at about D - buffered. Between
// callbacks the speaker advances at the frame rate, measured with the timer;
// it cannot pass the end of what the last callback handed over, so the
// extrapolation stops one callback's worth of frames on, and a device that
// stops calling back stops the clock there. Nor can the speaker have played
// faster than real time since playback started, however eagerly the first
// callbacks came.
//
// The stream mixes music with the silence a callback fills in once the music
// queue runs dry; the position counts music frames only, so after the last
// queued frame has been heard the position holds at the number of frames
// queued. Answers never decrease between resets.
//
// Pure: no threads, no clock of its own. Callers feed it callback events and
// timer readings and serialise the calls.
#pragma once

#include <cstdint>
#include <deque>

namespace platform {

class AudioDeviceClock {
 public:
  // `bufferedFrames`: frames the device holds ahead of the speaker once a
  // callback has returned. `timerFrequency`: timer ticks per second.
  AudioDeviceClock(uint32_t framesPerSecond, uint32_t bufferedFrames, uint64_t timerFrequency);

  // A callback at timer reading `now` handed over `deviceFrames` frames, the
  // first `musicFrames` of them music and the rest silence.
  void callback(uint64_t now, uint32_t musicFrames, uint32_t deviceFrames);

  // The device was paused at `now`: the position holds until the next callback.
  void pause(uint64_t now);

  // Back to position 0 with nothing handed over.
  void reset();

  // Music frames heard by timer reading `now`.
  uint32_t position(uint64_t now);

 private:
  // Music handed over by one callback: device-stream frames
  // [deviceStart, deviceStart + musicFrames) carry music frames
  // [musicStart, musicStart + musicFrames).
  struct Segment {
    uint64_t deviceStart = 0;
    uint64_t musicStart = 0;
    uint32_t musicFrames = 0;
  };

  // Device-stream frame at the speaker at `now`.
  uint64_t speakerFrame(uint64_t now) const;
  // The furthest the speaker can be at `now` playing in real time since the anchor.
  uint64_t realTimeFrame(uint64_t now) const;
  uint64_t musicHeardAt(uint64_t deviceFrame) const;

  uint32_t framesPerSecond_;
  uint32_t bufferedFrames_;
  uint64_t timerFrequency_;

  std::deque<Segment> segments_;
  uint64_t deviceFramesTaken_ = 0;
  uint64_t musicFramesTaken_ = 0;
  uint64_t lastCallbackTime_ = 0;
  uint32_t lastCallbackFrames_ = 0;
  bool paused_ = false;
  uint64_t pausedFrame_ = 0;
  // Where the speaker stood when playback last started, and when.
  bool anchored_ = false;
  uint64_t anchorTime_ = 0;
  uint64_t anchorFrame_ = 0;
  uint64_t lastAnswer_ = 0;
};

}  // namespace platform
