/*
 * Plays one piece of music from a file on a device. start() reads and decodes the whole file on
 * the calling thread, makes the device and launches an audio thread. That thread opens the device,
 * queues the first blocks from a BlockRing over the decoded samples, leaves the device paused,
 * then refills it on each device notice. The caller and the audio thread share one Shared object
 * through shared pointers, and they meet only through its atomic stop request and its phase. The
 * phase goes from Idle to Starting, then to Ready and Ended, or to Ended alone. resume() waits for
 * Ready before unpausing, position() reads the device only while Ready, and stop() waits for Ended
 * before joining.
 */
#include "audio/MusicPlayer.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <utility>

#include "audio/BlockRing.h"
#include "audio/MusicDecoder.h"
#include "platform/Process.h"

namespace audio {

// A format tag of 1 with 16 bits per sample is integer PCM. For two channels, blockAlign is 4
// bytes per frame and averageBytesPerSecond is 44100 * 4 = 176400.
platform::WaveFormat waveFormatFor(int channels) {
  platform::WaveFormat format;
  format.formatTag = 1;
  format.channels = static_cast<uint16_t>(channels);
  format.framesPerSecond = kPlaybackRate;
  format.blockAlign = static_cast<uint16_t>(2 * channels);
  format.averageBytesPerSecond = kPlaybackRate * format.blockAlign;
  format.bitsPerSample = 16;
  return format;
}

// Everything the audio thread touches. The thread holds its own reference, so
// a thread that outlives its player still finds it.
struct MusicPlayer::Shared {
  DeviceFactory makeDevice;
  WarningSink warn;
  // Written before the thread starts, only read afterwards.
  DecodedMusic music;
  // The audio thread's alone.
  BlockRing ring;
  platform::AudioNoticeQueue notices;
  // Made by start() before the thread exists, then fixed. Declared after the
  // samples and the notice queue it uses, so that it goes first.
  std::shared_ptr<platform::AudioDevice> device;
  // Set by the main thread, seen and cleared by the audio thread.
  std::atomic<bool> stopRequest{false};
  // Starting from start(); then the audio thread's Ready and Ended, or Ended
  // alone when no device opened. Read anywhere.
  std::atomic<Phase> phase{Phase::Idle};
  std::mutex phaseMutex;
  std::condition_variable phaseChanged;

  // The store is made under phaseMutex so that a waiter, which tests the phase under the same
  // mutex, cannot miss the change between its test and its wait. Waiters are notified after the
  // lock is released.
  void setPhase(Phase next) {
    {
      std::lock_guard lock(phaseMutex);
      phase.store(next);
    }
    phaseChanged.notify_all();
  }

  // Called for every notice except Closed. Once a stop has reset and closed the device, later
  // notices are only drained, so nothing is written to it. Otherwise the next buffer from the
  // ring, if there is one, is queued.
  void refill(bool closedByStop) {
    if (closedByStop) return;
    if (auto buffer = ring.refill()) device->write(*buffer);
  }

  void run();
};

void MusicPlayer::Shared::run() {
  pthread_setname_np(pthread_self(), "show-audio");
  // A factory that gave no device and an open that fails both end the thread at once with Ended,
  // so resume() and position() never reach the device.
  if (!device || !device->open(waveFormatFor(music.channels), notices)) {
    warn("no audio device takes " + std::to_string(music.channels) +
         "-channel 16-bit PCM at 44100 Hz; the show runs silent at beat 0");
    setPhase(Phase::Ended);
    return;
  }
  // The reset comes before the fill so that position() counts from the piece's first frame. The
  // ring is built only here, over samples that start() moved in before the thread began. The pause
  // makes playback wait for resume().
  device->reset();
  ring = BlockRing(music.samples.data(), music.channels, music.frameCount);
  for (const platform::AudioBuffer& buffer : ring.initialFill()) device->write(buffer);
  device->pause();
  setPhase(Phase::Ready);

  // The loop ends only on a Closed notice, not on the stop request itself, so Ended is set only
  // after the device has reported its close.
  bool closed = false;
  bool closedByStop = false;
  while (!closed) {
    if (stopRequest.load()) {
      device->reset();
      device->close();
      closedByStop = true;
      stopRequest.store(false);
    }
    // The wait is capped at kNoticeWait (8 ms) so that a stop request is seen within about one
    // wait.
    if (!notices.waitForAny(kNoticeWait)) continue;
    while (auto notice = notices.take()) {
      if (*notice == platform::AudioNotice::Closed) {
        closed = true;
      } else {
        refill(closedByStop);
      }
    }
  }
  setPhase(Phase::Ended);
}

MusicPlayer::MusicPlayer(DeviceFactory makeDevice, WarningSink warn) : shared_(std::make_shared<Shared>()) {
  shared_->makeDevice = std::move(makeDevice);
  shared_->warn = warn ? std::move(warn) : WarningSink([](std::string_view line) { platform::warning(line); });
}

MusicPlayer::MusicPlayer(std::shared_ptr<platform::AudioDevice> device, WarningSink warn)
    : MusicPlayer([device] { return device; }, std::move(warn)) {}

// If the thread has not ended within kStopWait it is detached. It keeps Shared alive through its
// own reference.
MusicPlayer::~MusicPlayer() {
  if (!thread_.joinable()) return;
  if (!stop()) thread_.detach();
}

bool MusicPlayer::start(const std::filesystem::path& file) {
  // After a successful start the phase is no longer Idle, so a second call returns false. A failed
  // read or decode leaves the phase Idle.
  if (phase() != Phase::Idle) return false;
  std::string error;
  const auto bytes = readWholeFile(file, error);
  if (!bytes) {
    shared_->warn("cannot open " + file.string() + " (" + error + "); the show runs silent at beat 0");
    return false;
  }
  DecodedMusic music = decodeMusic(*bytes);
  if (!music.ok()) {
    // Shifting by 20 gives whole megabytes: (8 << 20) >> 20 = 8.
    const std::string why = music.frameCount == DecodedMusic::kSetUpTooLarge
                                ? " (its decoder set-up needs more than " +
                                      std::to_string(kDecoderArenaBytes >> 20) + " MB)"
                                : "";
    shared_->warn(file.string() + " is no Ogg Vorbis stream that can be decoded" + why +
                  "; the show runs silent at beat 0");
    return false;
  }
  if (music.cutAtCap) {
    shared_->warn(file.string() + " plays longer than 10 minutes; only its first 10 minutes play");
  }
  // The music is moved in and the device made before the phase becomes Starting and the thread
  // exists, so run() finds both in place.
  shared_->music = std::move(music);
  shared_->device = shared_->makeDevice();
  shared_->setPhase(Phase::Starting);
  thread_ = std::thread([shared = shared_] { shared->run(); });
  return true;
}

MusicPlayer::Phase MusicPlayer::phase() const { return shared_->phase.load(); }

// The result is still Starting only when the timeout ran out.
MusicPlayer::Phase MusicPlayer::waitWhileStarting(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(shared_->phaseMutex);
  shared_->phaseChanged.wait_for(lock, timeout, [&] { return shared_->phase.load() != Phase::Starting; });
  return shared_->phase.load();
}

bool MusicPlayer::resume(std::chrono::milliseconds readyWait) {
  const Phase now = waitWhileStarting(readyWait);
  if (now == Phase::Starting) {
    shared_->warn("the audio device was not ready in time; the show runs silent at beat 0");
  }
  // With Ended there is no second warning, because run() has already warned.
  if (now != Phase::Ready) return false;
  shared_->device->resume();
  return true;
}

uint32_t MusicPlayer::position() {
  // Outside Ready the device may be absent, unfilled or closed, so 0 is returned without touching
  // it.
  if (shared_->phase.load() != Phase::Ready) return 0;
  return shared_->device->position();
}

bool MusicPlayer::stop(std::chrono::milliseconds wait) {
  if (!thread_.joinable()) return true;
  shared_->stopRequest.store(true);
  std::unique_lock lock(shared_->phaseMutex);
  const bool ended = shared_->phaseChanged.wait_for(lock, wait, [&] { return shared_->phase.load() == Phase::Ended; });
  lock.unlock();
  // The join happens only after Ended, so a thread that did not end leaves thread_ joinable and a
  // later stop can wait again.
  if (ended) thread_.join();
  return ended;
}

namespace {

// Never destroyed: the process may end while the audio thread still runs.
MusicPlayer& showPlayer() {
  // The factory is the SDL device maker itself, called in start(). Warnings go to the default
  // sink.
  static MusicPlayer* player = new MusicPlayer(MusicPlayer::DeviceFactory(platform::makeSdlAudioDevice));
  return *player;
}

}  // namespace

// A relative path, resolved against the working directory.
bool startMusic() { return showPlayer().start("music.ogg"); }

void resumeMusic() { showPlayer().resume(); }

uint32_t musicPosition() { return showPlayer().position(); }

bool stopMusic() { return showPlayer().stop(); }

float showClock(uint32_t frames) {
  // The frame count is first rounded to float, which is exact up to 2^24 = 16777216 frames (about
  // 380 s), then divided in double. For example, 44100 frames is 44100 / 15844.3125 ≈ 2.783 beats.
  return static_cast<float>(static_cast<double>(static_cast<float>(frames)) / kFramesPerBeat);
}

}  // namespace audio
