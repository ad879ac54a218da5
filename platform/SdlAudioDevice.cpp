// SDL2 audio output. SDL pulls frames through a callback on its own thread;
// the callback copies them from the queued buffers and tells the streaming
// thread about every buffer it has finished. The play position comes from
// AudioDeviceClock, fed by the callback and the performance counter.
#include <SDL.h>

#include <cstring>
#include <mutex>
#include <optional>

#include "platform/AudioDevice.h"
#include "platform/AudioDeviceClock.h"

namespace platform {
namespace {

// About 23 ms per callback at 44100 Hz: small enough for a fine clock, large
// enough not to starve on a loaded machine.
constexpr Uint16 kCallbackFrames = 1024;

class SdlAudioDevice final : public AudioDevice {
 public:
  SdlAudioDevice() : subsystemReady_(SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {}

  ~SdlAudioDevice() override {
    close();
    if (subsystemReady_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  bool open(const WaveFormat& format, AudioNoticeQueue& notices) override {
    std::lock_guard lifecycle(lifecycleMutex_);
    if (!subsystemReady_ || device_ != 0 || format.bitsPerSample != 16 || format.channels == 0 ||
        format.channels > 255) {
      return false;
    }
    SDL_AudioSpec wanted{};
    wanted.freq = static_cast<int>(format.framesPerSecond);
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(format.channels);
    wanted.samples = kCallbackFrames;
    wanted.callback = &SdlAudioDevice::fill;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    notices_ = &notices;
    frameBytes_ = 2u * format.channels;
    // SDL converts to whatever the hardware takes; the callback always sees
    // the format asked for. The device opens paused.
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device == 0) return false;
    const uint32_t periodFrames = obtained.samples != 0 ? obtained.samples : kCallbackFrames;
    const uint32_t bufferedFrames = obtained.size != 0 ? obtained.size / frameBytes_ : periodFrames;
    clock_.emplace(format.framesPerSecond, bufferedFrames, SDL_GetPerformanceFrequency());
    device_ = device;
    return true;
  }

  void reset() override {
    std::lock_guard lifecycle(lifecycleMutex_);
    if (device_ == 0) return;
    SDL_LockAudioDevice(device_);
    queue_.drop(*notices_);
    clock_->reset();
    SDL_UnlockAudioDevice(device_);
  }

  void write(const AudioBuffer& buffer) override {
    std::lock_guard lifecycle(lifecycleMutex_);
    if (device_ == 0 || buffer.frames == 0) return;
    SDL_LockAudioDevice(device_);
    queue_.push(buffer);
    SDL_UnlockAudioDevice(device_);
  }

  void pause() override {
    std::lock_guard lifecycle(lifecycleMutex_);
    if (device_ == 0) return;
    SDL_PauseAudioDevice(device_, 1);
    SDL_LockAudioDevice(device_);
    clock_->pause(SDL_GetPerformanceCounter());
    SDL_UnlockAudioDevice(device_);
  }

  void resume() override {
    std::lock_guard lifecycle(lifecycleMutex_);
    if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
  }

  uint32_t position() override {
    std::lock_guard lifecycle(lifecycleMutex_);
    if (device_ == 0) return 0;
    SDL_LockAudioDevice(device_);
    const uint32_t frames = clock_->position(SDL_GetPerformanceCounter());
    SDL_UnlockAudioDevice(device_);
    return frames;
  }

  void close() override {
    std::lock_guard lifecycle(lifecycleMutex_);
    if (device_ == 0) return;
    // Returns once SDL's thread has left the callback for good.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    queue_.drop(*notices_);
    notices_->post(AudioNotice::Closed);
  }

 private:
  static void SDLCALL fill(void* self, Uint8* stream, int length) {
    static_cast<SdlAudioDevice*>(self)->fill(stream, static_cast<uint32_t>(length));
  }

  // Runs on SDL's audio thread with the device locked.
  void fill(Uint8* stream, uint32_t length) {
    const uint32_t frames = length / frameBytes_;
    const uint32_t channels = frameBytes_ / 2;
    Uint8* to = stream;
    const uint32_t copied = queue_.take(frames, channels, *notices_,
                                        [&](const int16_t* from, uint32_t count) {
                                          const std::size_t bytes = static_cast<std::size_t>(count) * frameBytes_;
                                          std::memcpy(to, from, bytes);
                                          to += bytes;
                                        });
    std::memset(stream + static_cast<std::size_t>(copied) * frameBytes_, 0, length - copied * frameBytes_);
    clock_->callback(SDL_GetPerformanceCounter(), copied, frames);
  }

  const bool subsystemReady_;
  // Serialises open and close against the main thread's resume and position.
  std::mutex lifecycleMutex_;
  SDL_AudioDeviceID device_ = 0;
  AudioNoticeQueue* notices_ = nullptr;
  uint32_t frameBytes_ = 4;
  // Guarded by SDL's device lock.
  AudioBufferQueue queue_;
  std::optional<AudioDeviceClock> clock_;
};

}  // namespace

std::shared_ptr<AudioDevice> makeSdlAudioDevice() { return std::make_shared<SdlAudioDevice>(); }

}  // namespace platform
