// The synthesizer's Render under the heaviest load it has: ten voices with vibrato
// and slides plus nine effect channels, rendered as the sequencer renders (2205 samples per
// call). One iteration is one second of sound; 300 times faster than real time is 3.3 ms.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/AudioStream.h"
#include "sound/Enveloper.h"

namespace {

class TCountingStream : public kelvo::TAudioStream {
 public:
  int32_t Start(const uint8_t*, int32_t) override { return kelvo::kAudioNoError; }
  void Stop() override {}
  uint64_t SamplesPlayed() override { return played; }
  uint64_t played = 0;
};

// A voice that loops: vibrato, then notes and slides with a jump back.
std::vector<uint8_t> BusyVoice(int v) {
  const uint8_t base = static_cast<uint8_t>(24 + 3 * v);
  return {0x66, static_cast<uint8_t>(v % 8), 0x64, 40, 0x65, 3, 0x73, 1,
          static_cast<uint8_t>(5 + v), 6,
          // loop:
          base, 0x20, 0x03,                                        // note, 800 units
          0x6A, base, static_cast<uint8_t>(base + 7), 0x90, 0x01,  // slide up, 400 units
          static_cast<uint8_t>(base + 4), 0x58, 0x02,              // note, 600 units
          0x6A, static_cast<uint8_t>(base + 7), base, 0x2C, 0x01,  // slide down, 300 units
          0x68, 0xEC, 0xFF, 0xFF, 0xFF};                           // jump back 20 bytes
}

void BM_RenderOneSecond(benchmark::State& state) {
  TCountingStream device;
  kelvo::TEnveloper synth(device);
  synth.SetBufferSize(20000);
  synth.StartSynth();
  std::vector<std::vector<uint8_t>> voices;
  for (int v = 0; v < 10; ++v) voices.push_back(BusyVoice(v));
  for (int v = 0; v < 10; ++v) synth.SetSequence(v, voices[v].data(), voices[v].size());
  std::vector<uint8_t> effect(200000);
  for (size_t i = 0; i < effect.size(); ++i) effect[i] = static_cast<uint8_t>(128 + (i % 64) - 32);
  device.played = 1;
  synth.Render();
  for (auto _ : state) {
    for (int c = 1; c < 10; ++c)
      if (synth.Effects[c].Remaining < 50000) {
        synth.Effects[c].Read = effect.data();
        synth.Effects[c].Remaining = static_cast<int32_t>(effect.size());
        synth.Effects[c].Volume = 64;
      }
    for (int call = 0; call < 20; ++call) {
      device.played += 2205;
      synth.Render();
    }
    benchmark::DoNotOptimize(synth.Ring.data());
  }
  int active = 0;
  for (const auto& v : synth.Voices) active += v.State == kelvo::TEnveloper::TVoiceState::Active;
  state.counters["active_voices"] = active;
  state.SetItemsProcessed(state.iterations() * 44100);
}
BENCHMARK(BM_RenderOneSecond)->Unit(benchmark::kMillisecond);

}  // namespace
