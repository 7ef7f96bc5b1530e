#pragma once
// TEnveloper: the synthesizer. Ten music voices, each driven by its own stream of
// byte commands, plus ten effect channels that add WAV samples, all mixed into the ring of
// TSoundGenerator with integer arithmetic (truncating divisions, 32-bit wraps). Nothing is
// allocated while rendering.
//
// Two rules for safety:
// - A voice that selected an empty instrument slot keeps the sample it had; that sample stays
//   alive as long as a voice reads it, even when its slot is reloaded.
// - A command that does not fit in the voice's stream, and a jump whose target lies outside
//   the stream, stop that voice instead of reading outside the stream.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "sound/SoundGenerator.h"
#include "sound/WavLoader.h"

namespace kelvo {

class TEnveloper : public TSoundGenerator {
 public:
  static constexpr int kVoices = 10;
  static constexpr int kEffectChannels = 10;
  static constexpr int kEnvelopes = 16;
  static constexpr int kEnvLevels = 32;
  static constexpr int kNotes = 96;
  static constexpr int kFirstSlot = 96;
  static constexpr int kSlots = 16;
  static constexpr int kRestNote = 99;

  enum class TVoiceState : uint8_t { Stopped, Active, Paused };

  struct TVoice {
    const uint8_t* Cmd = nullptr;    // command pointer (none: nullptr)
    const uint8_t* Begin = nullptr;  // the stream the pointer runs in
    const uint8_t* End = nullptr;
    int32_t NextEvent = 0;
    TVoiceState State = TVoiceState::Stopped;
    bool Mute = false;
    bool Tie = false;
    bool OneShot = false;
    uint8_t Volume = 0;
    uint8_t EnvSpeed = 5;
    uint16_t EnvPos = 0;
    uint8_t EnvNum = 0;
    int32_t WaveNum = 0;
    const uint8_t* WaveData = nullptr;
    int32_t Shift = 5;
    // The instrument sample WaveData points into, when it is one: kept alive while read.
    std::shared_ptr<const TWavLoader> Sample;
    uint32_t Phase = 0;
    int32_t Step = 0;
    int8_t Detune = 0;
    int32_t SlideStart = 0;
    int32_t SlideEnd = 0;
    int32_t SlideLen = 0;
    // SlideEnd div SlideLen and SlideStart div SlideLen, worked out when a slide starts.
    int32_t SlideEndPerTick = 0;
    int32_t SlideStartPerTick = 0;
    int8_t VibRestart = 0;
    int32_t VibSpeed = 0;
    int8_t VibDepth = 0;
    uint32_t VibPhase = 0;
  };

  struct TEffectChannel {
    int32_t Remaining = 0;
    const uint8_t* Read = nullptr;
    int32_t Volume = 128;
  };

  // The tables every synthesizer shares, computed once.
  static const int8_t* SineTable();     // 2048 entries
  static const int32_t* StepTable();    // 96 entries
  static const int32_t* PeriodTable();  // 96 entries

  // `programDir` (a system path) is where instrument files are looked for when they are not
  // found as named.
  explicit TEnveloper(TAudioStream& device, std::string programDir = {});

  // When the output is not open: StartOutput, and the next render is the first. An open
  // output is left as it is, so starting again never skips synthesized time.
  void StartSynth();
  void Render();

  // The voice runs the stream data[0 .. length) from now on. The stream must stay alive until
  // the voice is given another or DetachSequences is called.
  void SetSequence(int v, const uint8_t* data, size_t length);
  // Every voice forgets its stream (the pointer becomes none); for the owner of the streams
  // before it frees them.
  void DetachSequences();
  void StopVoice(int v);
  void PauseVoice(int v);
  void ResumeVoice(int v);
  void NoteOn(int v, int n, bool tie);
  void PortaOn(int v, int from, int to, bool tie);
  void SelectWave(int v, int w);
  // Loads an instrument sample into slot 96 .. 111 (other numbers name no slot). A file that
  // is not a regular file (a pipe, a device) is never read: FileRefused tells about it.
  void LoadWaveSlot(std::string_view name, int slot);
  // Receives the message for a file the synthesizer refused to read; may be empty.
  std::function<void(const std::string&)> FileRefused;
  // Plays an effect sample on the first free channel after `first` (channel 9 when all are
  // busy); the samples must stay alive while the channel plays them (StopEffects ends that).
  void PlayEffect(int first, const uint8_t* data, int32_t length, int32_t volume);
  // Makes every effect channel idle.
  void StopEffects();

  int32_t Time = 0;
  int32_t Tempo = 120;
  int32_t TempoAcc = 0;
  int32_t FxDelay = 1000;
  uint8_t EnvTables[kEnvelopes][kEnvLevels];
  TVoice Voices[kVoices];
  TEffectChannel Effects[kEffectChannels];
  std::shared_ptr<const TWavLoader> InstrumentSlots[kSlots];

 private:
  void SetState(TVoice& voice, TVoiceState state);
  static void SlideQuotients(TVoice& voice);
  // The voice's part of the current sample.
  int32_t VoiceStep(int v, bool toggle, int32_t half);
  void RunEvents(int v);
  // Executes the command at the voice's pointer and moves the pointer on.
  void Execute(int v, int32_t& jumps);
  uint32_t NextNoise();

  std::string programDir_;
  const int8_t* sine_;
  const int32_t* steps_;
  int32_t activeCount_ = 0;
  int32_t noisePos_ = 0;
  uint32_t noiseState_ = 0x2545F491u;
};

}  // namespace kelvo
