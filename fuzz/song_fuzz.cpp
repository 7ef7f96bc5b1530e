// The song loader on arbitrary bytes, then the song played: whatever loaded is
// rendered for a few timer ticks, so the command streams of a hostile file run too.
#include <cstdint>
#include <cstdlib>

#include "platform/AudioStream.h"
#include "platform/Clock.h"
#include "sound/Sorvala.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kelvo::TSimulatedClock clock;
  kelvo::TNullAudioStream device(clock);
  kelvo::TSorvala mz(device, {}, false);
  mz.SetBufferSize(20000);
  const uint8_t status = mz.LoadSongBytes(data, size);
  if (status != 0 && status != 3 && status != 5) std::abort();
  mz.PlaySong();
  for (int i = 0; i < 4; ++i) {
    clock.Advance(10);
    mz.Pump();
  }
  mz.FreeSong();
  mz.Pump();
  return 0;
}
