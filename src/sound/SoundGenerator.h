#pragma once
// TSoundGenerator: the ring of unsigned 8-bit mono samples at 44100 per second that
// the audio device plays in an endless loop, the tone table, and the start and stop of the
// output. The synthesizer (TEnveloper) derives from it and writes the ring.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/AudioStream.h"

namespace kelvo {

class TSoundGenerator {
 public:
  static constexpr int32_t kRingCapacity = 65536;
  static constexpr int32_t kDefaultRingLen = 22050;
  static constexpr int kWaveforms = 96;
  static constexpr int kWaveLength = 32;

  // The device is not owned; it must outlive the generator.
  explicit TSoundGenerator(TAudioStream& device);
  virtual ~TSoundGenerator();
  TSoundGenerator(const TSoundGenerator&) = delete;
  TSoundGenerator& operator=(const TSoundGenerator&) = delete;

  // Plays through another device from now on (the output is closed first).
  void SetDevice(TAudioStream& device) {
    StopOutput();
    device_ = &device;
  }

  // Accepted only when 256 <= n < 60000; takes effect at the next StartOutput.
  void SetBufferSize(int32_t n);
  int32_t RequestedLen() const { return requestedLen_; }

  // Opens the device and plays the ring (silence) in a loop; nothing when already open. On a
  // device failure LastError names the result and Failed is set.
  void StartOutput();
  // Closes the device and fills the ring with silence; nothing when not open.
  void StopOutput();
  // The device's play position (samples played) modulo RingLen.
  int32_t PlayPosition();

  // The name of a device result ("MMSYSERR_NOERROR", "WAVERR_BADFORMAT", "MMSYSTEM99").
  static std::string ResultName(int32_t result);

  // Called at the end of each render with the samples it produced, in order (one or two
  // pieces of the ring). For `--wav` and `kelvo render`; empty by default.
  std::function<void(const uint8_t* samples, size_t count)> SampleSink;
  // Called at each render before it writes, with the samples the device played since the
  // last render (one or two pieces of the ring): what was rendered a ring earlier, with the
  // sound effects mixed into it since. What the player is heard to play; for `--wav`.
  std::function<void(const uint8_t* samples, size_t count)> PlayedSink;

  std::array<uint8_t, kRingCapacity> Ring;
  int32_t RingLen = kDefaultRingLen;
  int32_t WritePos = 0;
  int32_t LastEnd = 0;
  bool Opened = false;
  bool Failed = false;
  bool FirstRender = false;
  int32_t LastResult = kAudioNoError;
  std::string LastError;
  // 96 waveforms of 32 samples; every one a square wave (103 then 153) after creation.
  uint8_t ToneTable[kWaveforms][kWaveLength];

 protected:
  TAudioStream& Device() { return *device_; }

 private:
  TAudioStream* device_;
  int32_t requestedLen_ = kDefaultRingLen;
};

}  // namespace kelvo
