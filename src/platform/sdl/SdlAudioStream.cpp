#include "platform/sdl/SdlAudioStream.h"

#include "platform/SdlLibrary.h"
#include <fcntl.h>
#include <unistd.h>

#include <atomic>

namespace kelvo {

namespace {

// The audio libraries under SDL (ALSA) write their own complaints to standard error when there
// is no sound card; a machine without one is to play nothing and report nothing.
class TQuietStderr {
 public:
  TQuietStderr() : saved_(dup(2)) {
    const int null = open("/dev/null", O_WRONLY);
    if (saved_ >= 0 && null >= 0) dup2(null, 2);
    if (null >= 0) close(null);
  }
  ~TQuietStderr() {
    if (saved_ >= 0) {
      dup2(saved_, 2);
      close(saved_);
    }
  }
  TQuietStderr(const TQuietStderr&) = delete;
  TQuietStderr& operator=(const TQuietStderr&) = delete;

 private:
  int saved_;
};

class TSdlAudioStream : public TAudioStream {
 public:
  ~TSdlAudioStream() override { Stop(); }

  int32_t Start(const uint8_t* ring, int32_t length) override {
    Stop();
    TQuietStderr quiet;
    if (!SdlAvailable() || Sdl().InitSubSystem(SDL_INIT_AUDIO) != 0) return kAudioNoDriver;
    subsystem_ = true;
    SDL_AudioSpec want{};
    want.freq = kSampleRate;
    want.format = AUDIO_U8;
    want.channels = 1;
    want.samples = 512;  // about 12 ms per callback
    want.callback = &TSdlAudioStream::Fill;
    want.userdata = this;
    SDL_AudioSpec have{};
    ring_ = ring;
    length_ = length;
    readPos_ = 0;
    played_.store(0);
    // SDL converts from our format when the card wants another one.
    device_ = Sdl().OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
      Stop();
      return kAudioNoDriver;
    }
    Sdl().PauseAudioDevice(device_, 0);
    return kAudioNoError;
  }

  void Stop() override {
    if (device_ != 0) {
      Sdl().CloseAudioDevice(device_);  // waits for a running callback
      device_ = 0;
    }
    if (subsystem_) {
      Sdl().QuitSubSystem(SDL_INIT_AUDIO);
      subsystem_ = false;
    }
    played_.store(0);
  }

  uint64_t SamplesPlayed() override { return played_.load(std::memory_order_acquire); }

 private:
  // On SDL's audio thread: the next samples of the ring, round and round. The renderer writes
  // only the part the count says has been played, so the two never work on the same samples.
  static void SDLCALL Fill(void* self, Uint8* out, int bytes) {
    auto* s = static_cast<TSdlAudioStream*>(self);
    for (int i = 0; i < bytes; ++i) {
      out[i] = s->ring_[s->readPos_];
      if (++s->readPos_ == s->length_) s->readPos_ = 0;
    }
    s->played_.fetch_add(static_cast<uint64_t>(bytes), std::memory_order_release);
  }

  SDL_AudioDeviceID device_ = 0;
  bool subsystem_ = false;
  const uint8_t* ring_ = nullptr;
  int32_t length_ = 0;
  int32_t readPos_ = 0;
  std::atomic<uint64_t> played_{0};
};

}  // namespace

std::unique_ptr<TAudioStream> MakeSdlAudioStream() { return std::make_unique<TSdlAudioStream>(); }

}  // namespace kelvo
