/*
 * Holds the sample ring and the device's start and stop: construction fills the ring with 128 and
 * every waveform with a square wave, StartOutput fixes RingLen from the requested length and hands
 * the ring to the device, StopOutput silences the ring again, and PlayPosition maps the device's
 * sample count into the ring.
 */
#include "sound/SoundGenerator.h"

#include <algorithm>

namespace kelvo {

TSoundGenerator::TSoundGenerator(TAudioStream& device) : device_(&device) {
  Ring.fill(128);
  for (auto& wave : ToneTable) {
    // Sixteen samples of 103, then sixteen of 153, across the 32.
    std::fill(wave, wave + 16, uint8_t{103});
    std::fill(wave + 16, wave + kWaveLength, uint8_t{153});
  }
}

TSoundGenerator::~TSoundGenerator() { StopOutput(); }

void TSoundGenerator::SetBufferSize(int32_t n) {
  if (n >= 256 && n < 60000) requestedLen_ = n;
}

void TSoundGenerator::StartOutput() {
  if (Opened) return;
  // RingLen changes only here, while the output is closed.
  RingLen = requestedLen_;
  std::fill(Ring.begin(), Ring.begin() + RingLen, uint8_t{128});
  LastResult = device_->Start(Ring.data(), RingLen);
  // On failure Opened stays false, so the next StartOutput tries the device again.
  if (LastResult != kAudioNoError) {
    LastError = ResultName(LastResult);
    Failed = true;
    return;
  }
  LastEnd = 0;
  Failed = false;
  Opened = true;
}

void TSoundGenerator::StopOutput() {
  if (!Opened) return;
  device_->Stop();
  std::fill(Ring.begin(), Ring.begin() + RingLen, uint8_t{128});
  Opened = false;
}

int32_t TSoundGenerator::PlayPosition() {
  // With 44100 samples played and RingLen 20000, the position is 4100.
  return static_cast<int32_t>(device_->SamplesPlayed() % static_cast<uint64_t>(RingLen));
}

std::string TSoundGenerator::ResultName(int32_t result) {
  switch (result) {
    case 0:
      return "MMSYSERR_NOERROR";
    case 2:
      return "MMSYSERR_BADDEVICEID";
    case 4:
      return "MMSYSERR_ALLOCATED";
    case 5:
      return "MMSYSERR_INVALHANDLE";
    case 6:
      return "MMSYSERR_NODRIVER";
    case 7:
      return "MMSYSERR_NOMEM";
    case 8:
      return "MMSYSERR_NOTSUPPORTED";
    case 32:
      return "WAVERR_BADFORMAT";
    case 34:
      return "WAVERR_UNPREPARED";
    case 35:
      return "WAVERR_SYNC";
    default:
      // Unlisted codes keep their number, e.g. 99 gives "MMSYSTEM99".
      return "MMSYSTEM" + std::to_string(result);
  }
}

}  // namespace kelvo
