#include "platform/web/WebAudioStream.h"

#include <emscripten.h>

// The page's side (pre.js keeps the state in Module.kelvoAudio): opens the context, plays the
// ring resampled to the context's rate, and counts the samples of the ring it has played.
// clang-format off
EM_JS(int, kelvo_audio_start, (const uint8_t* ring, int length), {
  return Module.kelvoAudio.start(ring, length) ? 1 : 0;
});
// clang-format on
// clang-format off
EM_JS(void, kelvo_audio_stop, (), { Module.kelvoAudio.stop(); });
// clang-format on
// clang-format off
EM_JS(double, kelvo_audio_played, (), { return Module.kelvoAudio.played(); });
// clang-format on
// clang-format off
EM_JS(int, kelvo_audio_running, (), { return Module.kelvoAudio.running() ? 1 : 0; });
// clang-format on
// From here on the ring plays from sample `from` (the count so far, as the clock gave it).
// clang-format off
EM_JS(void, kelvo_audio_begin, (double from), { Module.kelvoAudio.begin(from); });
// clang-format on

namespace kelvo {
namespace {

class TWebAudioStream : public TAudioStream {
 public:
  explicit TWebAudioStream(TClock& clock) : clock_(clock) {}
  ~TWebAudioStream() override { Stop(); }

  int32_t Start(const uint8_t* ring, int32_t length) override {
    if (!ring || length <= 0) return kAudioBadFormat;
    if (!kelvo_audio_start(ring, length)) return kAudioNoDriver;
    open_ = true;
    playing_ = false;
    startMs_ = clock_.NowMs();
    return kAudioNoError;
  }
  void Stop() override {
    if (!open_) return;
    kelvo_audio_stop();
    open_ = false;
  }
  uint64_t SamplesPlayed() override {
    if (!open_) return 0;
    if (!playing_) {
      // Until the browser lets the sound start, time goes on as if it played; then the ring
      // plays on from there, so the count never goes back.
      const double elapsed = clock_.NowMs() - startMs_;
      const uint64_t played = elapsed > 0 ? static_cast<uint64_t>(elapsed * kSampleRate / 1000) : 0;
      if (!kelvo_audio_running()) return played;
      kelvo_audio_begin(static_cast<double>(played));
      playing_ = true;
    }
    return static_cast<uint64_t>(kelvo_audio_played());
  }

 private:
  TClock& clock_;
  double startMs_ = 0;
  bool open_ = false;
  bool playing_ = false;  // the browser plays the ring
};

}  // namespace

std::unique_ptr<TAudioStream> MakeWebAudioStream(TClock& clock) {
  return std::make_unique<TWebAudioStream>(clock);
}

}  // namespace kelvo
