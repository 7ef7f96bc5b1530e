// The synthesizer's Render over random command streams: the input is cut into ten
// streams (a byte 0xFE ends one), and its last bytes are also played as an effect. Streams that
// jump anywhere, end in the middle of a command or loop without time must neither read outside
// their bytes nor hang.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/AudioStream.h"
#include "platform/Clock.h"
#include "sound/Enveloper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each stream gets a buffer of its own, so that a read past its end is caught.
  std::vector<std::vector<uint8_t>> streams(kelvo::TEnveloper::kVoices);
  size_t voice = 0;
  for (size_t i = 0; i < size && voice < streams.size(); ++i) {
    if (data[i] == 0xFE) {
      ++voice;
      continue;
    }
    streams[voice].push_back(data[i]);
  }
  kelvo::TSimulatedClock clock;
  kelvo::TNullAudioStream device(clock);
  kelvo::TEnveloper synth(device);
  synth.SetBufferSize(20000);
  synth.StartSynth();
  for (size_t v = 0; v < streams.size(); ++v)
    if (!streams[v].empty())
      synth.SetSequence(static_cast<int>(v), streams[v].data(), streams[v].size());
  std::vector<uint8_t> effect(data + size - (size < 64 ? size : 64), data + size);
  for (int i = 0; i < 5; ++i) {
    clock.Advance(10);
    synth.Render();
    if (i == 1 && !effect.empty())
      synth.PlayEffect(0, effect.data(), static_cast<int32_t>(effect.size()), 128);
  }
  synth.StopEffects();
  return 0;
}
