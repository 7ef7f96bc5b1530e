#pragma once
// Helpers for the sound tests: a device whose play position the test sets, a synthesizer on
// it that renders chunks of exactly the size a test asks for, and builders of command streams
// and WAV files.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/AudioStream.h"
#include "sound/Enveloper.h"
#include "sound/SynthCommands.h"

namespace kelvo::testing {

// A device that plays nothing; its played count is whatever the test sets.
class TManualAudioStream : public TAudioStream {
 public:
  int32_t Start(const uint8_t*, int32_t) override {
    if (failWith != kAudioNoError) return failWith;
    played = 0;
    open = true;
    return kAudioNoError;
  }
  void Stop() override { open = false; }
  uint64_t SamplesPlayed() override { return open ? played : 0; }

  uint64_t played = 0;
  bool open = false;
  int32_t failWith = kAudioNoError;
};

// A started synthesizer; Render(n) makes the device advance n samples and renders once, so a
// test controls exactly which samples one Render call produces (the first call of all
// produces a single sample, whatever n is).
struct TSynthRig {
  TManualAudioStream device;
  TEnveloper synth{device};
  std::vector<uint8_t> produced;
  int64_t rendered = 0;  // samples produced by all calls so far

  TSynthRig() {
    synth.SampleSink = [this](const uint8_t* s, size_t n) {
      produced.insert(produced.end(), s, s + n);
    };
    synth.StartSynth();
  }
  // The samples one Render call produced after the device played n more samples.
  std::vector<uint8_t> Render(int32_t n) {
    produced.clear();
    device.played += static_cast<uint64_t>(n);
    synth.Render();
    rendered += static_cast<int64_t>(produced.size());
    return produced;
  }
  // Renders until `total` samples have been produced since the start, in calls of at most
  // `chunk` samples.
  void RunUntil(int64_t total, int32_t chunk = 2205) {
    while (rendered < total) {
      const int64_t left = total - rendered;
      Render(static_cast<int32_t>(left < chunk ? left : chunk));
    }
  }
};

// A command stream written as bytes; Word and Long append little-endian numbers.
struct TStream {
  std::vector<uint8_t> bytes;
  TStream& Op(std::initializer_list<int> b) {
    for (int x : b) bytes.push_back(static_cast<uint8_t>(x));
    return *this;
  }
  // The command's byte, then its operand bytes.
  TStream& Cmd(TSynthCommand command, std::initializer_list<int> operands = {}) {
    bytes.push_back(SynthByte(command));
    return Op(operands);
  }
  TStream& Word(int v) { return Op({v & 0xFF, (v >> 8) & 0xFF}); }
  TStream& Long(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    return Op({static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF),
               static_cast<int>((u >> 16) & 0xFF), static_cast<int>(u >> 24)});
  }
  TStream& Note(int n, int duration) { return Op({n}).Word(duration); }
  TStream& Rest(int duration) { return Cmd(TSynthCommand::Rest).Word(duration); }
  TStream& Volume(int v) { return Cmd(TSynthCommand::Volume, {v}); }
  TStream& Wave(int w) { return Cmd(TSynthCommand::Wave, {w}); }
  TStream& Tempo(int t) { return Cmd(TSynthCommand::Tempo).Word(t); }
  TStream& Jump(int32_t offset) { return Cmd(TSynthCommand::Jump).Long(offset); }
  TStream& Slide(int from, int to, int duration) {
    return Cmd(TSynthCommand::Slide, {from, to}).Word(duration);
  }
  TStream& DefineWave(int w, const std::vector<uint8_t>& samples) {
    Cmd(TSynthCommand::DefineWave, {w});
    bytes.insert(bytes.end(), samples.begin(), samples.end());
    return *this;
  }
  TStream& End() { return Cmd(TSynthCommand::End); }
  size_t Size() const { return bytes.size(); }
};

// A RIFF WAV file: PCM, the given channel count, rate and bits, and its frames' bytes.
inline std::string WavBytes(int channels, int rate, int bits, const std::vector<uint8_t>& data) {
  std::string w;
  auto u32 = [&w](uint32_t v) {
    for (int i = 0; i < 4; ++i) w += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  auto u16 = [&w](uint32_t v) {
    w += static_cast<char>(v & 0xFF);
    w += static_cast<char>((v >> 8) & 0xFF);
  };
  const int align = channels * bits / 8;
  w += "RIFF";
  u32(static_cast<uint32_t>(36 + data.size()));
  w += "WAVEfmt ";
  u32(16);
  u16(1);
  u16(static_cast<uint32_t>(channels));
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * align));
  u16(static_cast<uint32_t>(align));
  u16(static_cast<uint32_t>(bits));
  w += "data";
  u32(static_cast<uint32_t>(data.size()));
  w.append(data.begin(), data.end());
  return w;
}

// A song file: the number, the voice count and the ten blocks (missing ones are empty).
inline std::string SongBytes(uint32_t number, int voices,
                             const std::vector<std::vector<uint8_t>>& blocks) {
  std::string s;
  auto u32 = [&s](uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  u32(number);
  s += static_cast<char>(voices);
  for (int v = 0; v < 10; ++v) {
    const std::vector<uint8_t> block =
        v < static_cast<int>(blocks.size()) ? blocks[v] : std::vector<uint8_t>{};
    u32(static_cast<uint32_t>(block.size()));
    s.append(block.begin(), block.end());
  }
  return s;
}

}  // namespace kelvo::testing
