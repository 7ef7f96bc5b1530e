#pragma once
// The audio stream the wave output engine plays through: a device that loops a
// ring of unsigned 8-bit mono samples at 44100 per second and counts the samples it has played
// since it started. The engine owns the ring and keeps writing into it behind the play
// position; the device only reads it.
//
// Two implementations: the null stream here (headless runs, tests, `kelvo render`), whose play
// position follows a clock, and the SDL2 device in platform/sdl/.
#include <cstdint>

#include "platform/Clock.h"

namespace kelvo {

// Device results, numbered as the Windows wave-out results they stand for.
enum TAudioResult : int32_t {
  kAudioNoError = 0,      // MMSYSERR_NOERROR
  kAudioBadDeviceId = 2,  // MMSYSERR_BADDEVICEID: no such device
  kAudioAllocated = 4,    // MMSYSERR_ALLOCATED: the device is in use
  kAudioNoDriver = 6,     // MMSYSERR_NODRIVER: no sound card / audio system
  kAudioNoMem = 7,        // MMSYSERR_NOMEM
  kAudioBadFormat = 32,   // WAVERR_BADFORMAT
};

class TAudioStream {
 public:
  static constexpr int32_t kSampleRate = 44100;

  virtual ~TAudioStream() = default;
  // Opens the device and starts looping `ring[0 .. length)`, with the played count at 0. The
  // ring stays owned by the caller and must live until Stop. Answers kAudioNoError or the
  // result that made it fail (the device is then closed).
  virtual int32_t Start(const uint8_t* ring, int32_t length) = 0;
  // Stops playing and closes the device; nothing when it is not open.
  virtual void Stop() = 0;
  // The number of samples played since Start (0 when not open).
  virtual uint64_t SamplesPlayed() = 0;
};

// A device that plays nothing: its play position follows the clock exactly, 44100 samples per
// second of the clock's time since Start (44100 x elapsed ms / 1000, truncated, computed from
// the start each time, so it never drifts). `FailWith` makes the next starts fail with that
// result (for tests of a missing sound card).
class TNullAudioStream : public TAudioStream {
 public:
  explicit TNullAudioStream(TClock& clock) : clock_(clock) {}

  int32_t Start(const uint8_t* ring, int32_t length) override;
  void Stop() override { open_ = false; }
  uint64_t SamplesPlayed() override;

  void FailWith(int32_t result) { failWith_ = result; }
  bool IsOpen() const { return open_; }
  const uint8_t* Ring() const { return ring_; }

 private:
  TClock& clock_;
  double startMs_ = 0;
  const uint8_t* ring_ = nullptr;
  bool open_ = false;
  int32_t failWith_ = kAudioNoError;
};

}  // namespace kelvo
