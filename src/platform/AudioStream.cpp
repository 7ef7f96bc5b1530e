/*
 * Implements the null stream, whose play count is derived from the clock each time it is asked.
 */
#include "platform/AudioStream.h"

#include <cmath>

namespace kelvo {

int32_t TNullAudioStream::Start(const uint8_t* ring, int32_t length) {
  if (failWith_ != kAudioNoError) {
    open_ = false;
    return failWith_;
  }
  ring_ = ring;
  startMs_ = clock_.NowMs();
  open_ = true;
  return kAudioNoError;
}

uint64_t TNullAudioStream::SamplesPlayed() {
  if (!open_) return 0;
  const double elapsed = clock_.NowMs() - startMs_;
  // An elapsed time of zero or less, or NaN, gives 0.
  if (!(elapsed > 0)) return 0;
  return static_cast<uint64_t>(std::floor(elapsed * kSampleRate / 1000.0));
}

}  // namespace kelvo
