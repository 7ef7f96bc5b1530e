/*
 * Renders music into a ring of 8-bit samples centred at 128. Each voice reads a command stream,
 * and Render steps every voice once per output sample, mixing wavetable tones or loaded instrument
 * samples shaped by an envelope, plus sound-effect channels. Time counts ticks advanced by the
 * tempo accumulator, and a voice runs its due commands through RunEvents and Execute when its
 * NextEvent comes. The sine and step tables are built once on first use and shared by all
 * instances.
 */
#include "sound/Enveloper.h"

#include <array>
#include <cmath>
#include <cstring>

#include "platform/Files.h"
#include "sound/SynthCommands.h"

namespace kelvo {

namespace {

// 32-bit arithmetic that wraps, as the synthesizer's integers do (no undefined overflow).
inline int32_t AddW(int32_t a, int32_t b) {
  // Casting through uint32_t makes overflow wrap modulo 2^32 instead of being undefined.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t SubW(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t MulW(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// The stream commands fit the synthesizer's tables, and have the operands Execute reads.
static_assert(kSynthLastNote + 1 == TEnveloper::kNotes);
static_assert(SynthOperandBytes(TSynthCommand::DefineWave) == 1 + TEnveloper::kWaveLength);
static_assert(SynthOperandBytes(TSynthCommand::DefineEnvelope) == 1 + TEnveloper::kEnvLevels);
static_assert(SynthOperandBytes(TSynthCommand::Rest) == 2);
static_assert(SynthOperandBytes(TSynthCommand::Tempo) == 2);
static_assert(SynthOperandBytes(TSynthCommand::Jump) == 4);
static_assert(SynthOperandBytes(TSynthCommand::Slide) == 4);
static_assert(SynthOperandBytes(TSynthCommand::Vibrato) == 3);

// One entry per note, falling as the note rises; TStepTable derives each note's phase step from
// it, so a smaller period gives a larger step.
constexpr int32_t kPeriods[TEnveloper::kNotes] = {
    3421, 3228, 3047, 2876, 2715, 2562, 2419, 2283, 2155, 2034, 1920, 1812, 1711, 1614, 1524, 1438,
    1358, 1281, 1210, 1142, 1078, 1017, 960,  906,  855,  807,  762,  719,  679,  641,  605,  571,
    539,  509,  480,  453,  428,  404,  381,  360,  339,  320,  302,  285,  269,  254,  240,  227,
    214,  202,  190,  180,  170,  160,  151,  143,  135,  127,  120,  113,  107,  101,  95,   90,
    85,   80,   76,   71,   67,   64,   60,   57,   53,   50,   48,   45,   42,   40,   38,   36,
    34,   32,   30,   28,   27,   25,   24,   22,   21,   20,   19,   18,   17,   16,   15,   14};

// The vibrato's sine, made when a song first asks for vibrato (most runs never play one).
struct TSineTable {
  std::array<int8_t, 2048> sine;
  TSineTable() {
    // One full cycle over 2048 entries, truncated to -127..127; VibPhase >> 21 leaves 11 bits,
    // exactly an index 0..2047.
    for (int i = 0; i < 2048; ++i)
      sine[i] = static_cast<int8_t>(std::trunc(std::sin(i * 6.2831852 / 2048) * 127));
  }
};

const int8_t* Sine() {
  static const TSineTable table;
  return table.sine.data();
}

struct TStepTable {
  std::array<int32_t, TEnveloper::kNotes> steps;
  TStepTable() {
    for (int n = 0; n < TEnveloper::kNotes; ++n)
      steps[n] = static_cast<int32_t>(std::trunc(7330908160.0 / kPeriods[n] * 65536.0 / 44100.0));
  }
};

const int32_t* Steps() {
  static const TStepTable table;
  return table.steps.data();
}

// Hands the ring's samples from `from` up to `to` (wrapping at its end) to the sink.
void EmitRing(const std::function<void(const uint8_t*, size_t)>& sink, const uint8_t* ring,
              int32_t ringLen, int32_t from, int32_t to) {
  // Equal ends emit nothing; a range past the ring's end goes out in two calls. Example: ringLen
  // 1000, from 900, to 100 gives 100 bytes from 900, then 100 from 0.
  if (from < to) {
    sink(ring + from, static_cast<size_t>(to - from));
  } else if (from > to) {
    sink(ring + from, static_cast<size_t>(ringLen - from));
    if (to > 0) sink(ring, static_cast<size_t>(to));
  }
}

inline uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int32_t I32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) |
                              (static_cast<uint32_t>(p[3]) << 24));
}

}  // namespace

const int8_t* TEnveloper::SineTable() { return Sine(); }
const int32_t* TEnveloper::StepTable() { return Steps(); }
const int32_t* TEnveloper::PeriodTable() { return kPeriods; }

// Every envelope starts as a falling ramp from level 15 (j = 0) down to 0 (j = 30 and 31), and
// every voice points at tone 0, so VoiceStep never reads a null wave.
TEnveloper::TEnveloper(TAudioStream& device, std::string programDir)
    : TSoundGenerator(device), programDir_(std::move(programDir)), sine_(nullptr), steps_(Steps()) {
  for (auto& env : EnvTables)
    for (int j = 0; j < kEnvLevels; ++j) env[j] = static_cast<uint8_t>((31 - j) / 2);
  for (TVoice& voice : Voices) voice.WaveData = ToneTable[0];
}

void TEnveloper::StartSynth() {
  // An open output goes on from where the last render ended: marking the next render as the
  // first would drop the time since then (every sound effect played would cut the music).
  if (Opened) return;
  StartOutput();
  FirstRender = true;
}

// Keeps activeCount_ in step with the number of Active voices: leaving Active decrements it,
// entering Active increments it.
void TEnveloper::SetState(TVoice& voice, TVoiceState state) {
  if (voice.State == TVoiceState::Active) --activeCount_;
  voice.State = state;
  if (state == TVoiceState::Active) ++activeCount_;
}

// The voice reads `data` without owning it, so the stream must outlive its use; with NextEvent set
// to now, its first commands run in its next VoiceStep.
void TEnveloper::SetSequence(int v, const uint8_t* data, size_t length) {
  if (v < 0 || v >= kVoices) return;
  TVoice& x = Voices[v];
  x.Cmd = data;
  x.Begin = data;
  x.End = data == nullptr ? nullptr : data + length;
  SetState(x, TVoiceState::Active);
  x.NextEvent = Time;
}

// Each voice then stops itself in its next VoiceStep because its Cmd is null.
void TEnveloper::DetachSequences() {
  for (TVoice& x : Voices) x.Cmd = x.Begin = x.End = nullptr;
}

// Pausing first means that stopping the last Active voice releases voices waiting at a sync;
// Stopped is then a state ResumeVoice never undoes.
void TEnveloper::StopVoice(int v) {
  if (v < 0 || v >= kVoices) return;
  PauseVoice(v);
  SetState(Voices[v], TVoiceState::Stopped);
  Voices[v].NextEvent = AddW(Time, 1);
}

// A paused voice waits until no voice is Active, then every paused voice resumes together;
// NextEvent one tick ahead keeps a resumed voice from running again in the same tick.
void TEnveloper::PauseVoice(int v) {
  if (v < 0 || v >= kVoices) return;
  SetState(Voices[v], TVoiceState::Paused);
  Voices[v].NextEvent = AddW(Time, 1);
  if (activeCount_ == 0)
    for (int u = 0; u < kVoices; ++u) ResumeVoice(u);
}

void TEnveloper::ResumeVoice(int v) {
  if (v < 0 || v >= kVoices || Voices[v].State != TVoiceState::Paused) return;
  SetState(Voices[v], TVoiceState::Active);
  Voices[v].NextEvent = AddW(Time, 1);
}

// A rest only mutes, so wave, phase and envelope run on silently. Without a tie, the envelope
// restarts, a one-shot sample restarts, and vibrato restarts when VibRestart is set.
void TEnveloper::NoteOn(int v, int n, bool tie) {
  if (n == kRestNote) {
    if (v >= 0 && v < kVoices) Voices[v].Mute = true;
    return;
  }
  if (v < 0 || v >= kVoices || n < 0 || n >= kNotes) return;
  TVoice& x = Voices[v];
  x.Mute = false;
  if (!tie) {
    x.EnvPos = 0;
    if (x.OneShot) x.Phase = 0;
    if (x.VibRestart != 0) x.VibPhase = 0;
  }
  const int32_t* steps = steps_;
  if (x.WaveNum < kFirstSlot) {
    // Detune adds that many 2048ths of the step: Detune 4 on a step of 204800 adds 4 * 100 = 400.
    x.Step = steps[n] + x.Detune * (steps[n] / 2048);
  } else if (x.Shift >= 2) {
    const uint32_t a = (uint32_t{1} << 30) >> (x.Shift - 2);
    const uint32_t b = static_cast<uint32_t>(steps[36] / 65536);
    x.Step = MulW(static_cast<int32_t>(a / b), steps[n] / 65536);
  }
  x.SlideLen = -1;
}

// The quotients are computed here only when SlideLen already holds a positive length; Execute
// therefore sets SlideLen and calls SlideQuotients again.
void TEnveloper::PortaOn(int v, int from, int to, bool tie) {
  if (v < 0 || v >= kVoices || from < 0 || from >= kNotes || to < 0 || to >= kNotes) return;
  TVoice& x = Voices[v];
  const int32_t* steps = steps_;
  x.Mute = false;
  x.SlideStart = AddW(steps[from], MulW(x.Detune, steps[from]) / 2048);
  x.SlideEnd = AddW(steps[to], MulW(x.Detune, steps[to]) / 2048);
  if (!tie) x.EnvPos = 0;
  SlideQuotients(x);
}

// Per-tick shares of both endpoints let VoiceStep interpolate without dividing on every sample.
void TEnveloper::SlideQuotients(TVoice& x) {
  if (x.SlideLen <= 0) return;
  x.SlideEndPerTick = x.SlideEnd / x.SlideLen;
  x.SlideStartPerTick = x.SlideStart / x.SlideLen;
}

// A tone number selects a looping wavetable indexed by the top 5 phase bits, and a loaded slot
// selects a one-shot sample whose Bits set the index width. An empty slot or any other number only
// records WaveNum.
void TEnveloper::SelectWave(int v, int w) {
  if (v < 0 || v >= kVoices) return;
  TVoice& x = Voices[v];
  x.WaveNum = w;
  if (w >= 0 && w < kFirstSlot) {
    x.WaveData = ToneTable[w];
    x.Shift = 5;
    x.OneShot = false;
    x.Sample.reset();
  } else if (w >= kFirstSlot && w < kFirstSlot + kSlots && InstrumentSlots[w - kFirstSlot]) {
    x.Sample = InstrumentSlots[w - kFirstSlot];
    x.WaveData = x.Sample->Data.data();
    x.Shift = x.Sample->Bits;
    x.OneShot = true;
  }
}

// Tries the name as given, then under the program directory. Voices on the slot fall back to tone
// 0 before loading and stay there even when loading fails.
void TEnveloper::LoadWaveSlot(std::string_view name, int slot) {
  if (slot < kFirstSlot || slot >= kFirstSlot + kSlots) return;
  std::string path(name);
  if (!FileExists(path)) {
    path = programDir_ + "\\" + std::string(name);
    if (programDir_.empty() || !FileExists(path)) return;
  }
  if (!IsRegularFile(path)) {
    if (FileRefused) FileRefused(path + ": " + ReadProblemText(TReadProblem::NotRegularFile));
    return;
  }
  for (int v = 0; v < kVoices; ++v)
    if (Voices[v].WaveNum == slot) SelectWave(v, 0);
  std::unique_ptr<TWavLoader> loaded = TWavLoader::LoadWav(path);
  if (loaded->HasError()) return;
  // A voice that still reads the old sample (it selected an empty slot after this one) keeps
  // it alive through its own reference.
  InstrumentSlots[slot - kFirstSlot] = TWavLoader::PadToPow2(*loaded);
}

// Channel 0 is never chosen: the search starts at first + 1 and skips busy channels, and the last
// channel is taken even when busy. With output open, the effect is mixed at once from FxDelay past
// the play position up to LastEnd; Render mixes the rest.
void TEnveloper::PlayEffect(int first, const uint8_t* data, int32_t length, int32_t volume) {
  if (data == nullptr || length <= 0) return;
  if (first < 0) first = 0;
  int c = first + 1;
  if (c > kEffectChannels - 1) c = kEffectChannels - 1;
  while (Effects[c].Remaining > 0 && c < kEffectChannels - 1) ++c;
  TEffectChannel& e = Effects[c];
  e.Read = data;
  e.Remaining = length;
  e.Volume = volume;
  if (!Opened) return;
  int32_t pos = static_cast<int32_t>((static_cast<int64_t>(PlayPosition()) + FxDelay) % RingLen);
  const int32_t stop = LastEnd % RingLen;
  for (;;) {
    int32_t v = Ring[pos] + MulW(static_cast<int32_t>(*e.Read) - 128, e.Volume) / 128;
    Ring[pos] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    if (--e.Remaining == 0) break;
    ++e.Read;
    pos = (pos + 1) % RingLen;
    if (pos == stop) break;
  }
}

void TEnveloper::StopEffects() {
  for (TEffectChannel& e : Effects) e = TEffectChannel{};
}

uint32_t TEnveloper::NextNoise() {
  // xorshift32: any uniform source serves; a fixed seed keeps renders repeatable.
  uint32_t x = noiseState_;
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  noiseState_ = x;
  return x;
}

// One voice's share of one output sample; afterwards the envelope, slide and due commands advance.
// A voice whose stream is gone stops here.
[[gnu::always_inline]] inline int32_t TEnveloper::VoiceStep(int v, bool toggle, int32_t half) {
  TVoice& x = Voices[v];
  if (x.Cmd == nullptr) StopVoice(v);
  if (x.State != TVoiceState::Active) return 0;
  int32_t out = 0;
  // Envelope level (0..15) times volume; EnvPos >> 11 turns its 16 bits into one of 32 positions.
  const int32_t amp = x.Mute ? 0 : EnvTables[x.EnvNum][x.EnvPos >> 11] * x.Volume;
  if (amp > 0) {
    const uint32_t index = x.Shift <= 0 ? 0 : x.Phase >> (32 - x.Shift);
    const int32_t s = x.WaveData[index];
    // A wave byte of 128 contributes nothing, since 128 * amp / 2048 equals amp / 16.
    out += (s * amp) / 2048 - amp / 16;
    if (!x.OneShot) {
      x.Phase += static_cast<uint32_t>(x.Step);
    } else {
      // A one-shot stops advancing within two steps below the 2^32 wrap, holding at its end
      // instead of looping: with Step 1000 it holds once the signed phase is in -2000..-1.
      const int32_t signedPhase = static_cast<int32_t>(x.Phase);
      const int32_t hold = MulW(-2, x.Step);
      if (!(hold <= signedPhase && signedPhase < 0)) x.Phase += static_cast<uint32_t>(x.Step);
    }
    if (x.VibSpeed != 0) {
      // The phase swing scales with the step, so vibrato width follows pitch; VibPhase moves only
      // on alternate samples.
      const int32_t swing = MulW(MulW(sine_[x.VibPhase >> 21], x.Step / 512), x.VibDepth) / 256;
      x.Phase += static_cast<uint32_t>(swing);
      if (toggle) x.VibPhase += static_cast<uint32_t>(x.VibSpeed);
    }
  }
  // The envelope advances on alternate samples and sticks at its last position rather than
  // wrapping.
  if (half == 0 && x.EnvPos + x.EnvSpeed < 65536)
    x.EnvPos = static_cast<uint16_t>(x.EnvPos + x.EnvSpeed);
  // r counts ticks left, from SlideLen (start step) down to 0 (end step): SlideLen 100 with 40
  // left gives 60 parts end and 40 parts start.
  if (x.SlideLen > 0) {
    const int32_t r = SubW(x.NextEvent, Time);
    x.Step = AddW(MulW(x.SlideEndPerTick, SubW(x.SlideLen, r)), MulW(x.SlideStartPerTick, r));
  }
  if (x.NextEvent <= Time) RunEvents(v);
  return out;
}

// Writes from where the last render stopped, or one sample behind the play position after
// StartSynth, up to the play position. PlayedSink sees those bytes before they are overwritten,
// SampleSink after.
void TEnveloper::Render() {
  if (!Opened) return;
  const int32_t p = PlayPosition();
  if (FirstRender) {
    WritePos = (p + RingLen - 1) % RingLen;
    FirstRender = false;
  } else {
    WritePos = LastEnd;
  }
  const int32_t start = WritePos;
  if (PlayedSink) EmitRing(PlayedSink, Ring.data(), RingLen, start, p);
  bool toggle = true;
  int32_t half = 0;
  while (WritePos != p) {
    toggle = !toggle;
    int32_t out = 128;
    // half runs 1, 0, 1, 0 and toggle false, true, false, true, so the envelope and vibrato each
    // advance on alternate samples.
    if (++half > 1) half = 0;
    for (int v = 0; v < kVoices; ++v) out += VoiceStep(v, toggle, half);
    // A long render at a high tempo takes the accumulator past 2^31: it wraps, as 32-bit
    // integers do.
    const int32_t nextAcc = AddW(TempoAcc, Tempo);
    // One tick per 120 of accumulated tempo: Tempo 60 gives a tick every second sample, Tempo 240
    // two ticks per sample.
    Time = AddW(Time, SubW(nextAcc / 120, TempoAcc / 120));
    TempoAcc = nextAcc;
    for (TEffectChannel& e : Effects) {
      if (e.Remaining <= 0) continue;
      out += MulW(static_cast<int32_t>(*e.Read) - 128, e.Volume) / 128;
      --e.Remaining;
      ++e.Read;
    }
    Ring[WritePos] = static_cast<uint8_t>(out < 0 ? 0 : out > 255 ? 255 : out);
    // 0 .. 77 from the top 16 bits of the generator, without a division.
    ToneTable[95][noisePos_] = static_cast<uint8_t>(90 + (((NextNoise() >> 16) * 78) >> 16));
    noisePos_ = (noisePos_ + 1) & (kWaveLength - 1);
    if (++WritePos == RingLen) WritePos = 0;
  }
  TempoAcc %= 120;
  LastEnd = p;
  if (SampleSink) EmitRing(SampleSink, Ring.data(), RingLen, start, p);
}

// Each call allows one Jump; a second stops the voice, so a loop with no time-taking command
// cannot spin forever.
void TEnveloper::RunEvents(int v) {
  TVoice& x = Voices[v];
  int32_t jumps = 0;
  while (x.NextEvent <= Time && x.State == TVoiceState::Active) Execute(v, jumps);
}

// An empty stream, an unknown opcode (skipped by one byte) or End stops the voice.
void TEnveloper::Execute(int v, int32_t& jumps) {
  TVoice& x = Voices[v];
  const uint8_t* p = x.Cmd;
  const size_t left = (p == nullptr || x.End == nullptr) ? 0 : static_cast<size_t>(x.End - p);
  if (left == 0) {
    StopVoice(v);
    return;
  }
  const uint8_t op = p[0];
  const TSynthCommandShape shape = kSynthCommandShapes[op];
  if (!shape.known) {
    StopVoice(v);
    x.Cmd = p + 1;
    return;
  }
  // A command that does not fit in the stream (its text without the zero that ends it, or
  // operands past the end) stops the voice where it starts.
  size_t size = 1;
  if (shape.text) {
    const void* zero = std::memchr(p + 1, 0, left - 1);
    if (zero == nullptr) {
      StopVoice(v);
      return;
    }
    size = static_cast<size_t>(static_cast<const uint8_t*>(zero) - p) + 1;
  }
  size += shape.operandBytes;
  if (left < size) {
    StopVoice(v);
    return;
  }
  // A note is played as a rest is: its number (a rest's is kRestNote) and its length.
  const TSynthCommand command =
      op <= kSynthLastNote ? TSynthCommand::Rest : static_cast<TSynthCommand>(op);
  switch (command) {
    case TSynthCommand::Rest:
      // A note or rest lasts twice its 16-bit length in ticks; a length of 0 lets the next command
      // run in the same tick.
      NoteOn(v, op <= kSynthLastNote ? op : kRestNote, x.Tie);
      x.Tie = false;
      x.NextEvent = AddW(Time, 2 * U16(p + 1));
      break;
    case TSynthCommand::Volume:
      x.Volume = p[1];
      break;
    case TSynthCommand::EnvSpeed:
      x.EnvSpeed = p[1];
      break;
    case TSynthCommand::Wave:
      SelectWave(v, p[1]);
      break;
    case TSynthCommand::Tempo:
      Tempo = U16(p + 1);
      break;
    case TSynthCommand::Jump: {
      // The signed offset is relative to the Jump's own start: offset -10 at position 30 lands on
      // 20.
      const int64_t target = (p - x.Begin) + static_cast<int64_t>(I32(p + 1));
      if (target < 0 || target >= x.End - x.Begin) {
        StopVoice(v);  // a jump out of the stream: nothing to read there
        return;
      }
      x.Cmd = x.Begin + target;
      if (++jumps > 1) StopVoice(v);
      return;
    }
    case TSynthCommand::Tie:
      x.Tie = true;
      break;
    case TSynthCommand::Slide: {
      PortaOn(v, p[1], p[2], x.Tie);
      x.Tie = false;
      const int32_t ticks = 2 * U16(p + 3);
      x.NextEvent = AddW(Time, ticks);
      x.SlideLen = ticks;
      SlideQuotients(x);
      break;
    }
    case TSynthCommand::Envelope:
      x.EnvNum = p[1] & (kEnvelopes - 1);
      break;
    case TSynthCommand::Sync:
      PauseVoice(v);
      break;
    case TSynthCommand::Label:
    case TSynthCommand::Text:
    case TSynthCommand::Nop:
      break;
    case TSynthCommand::Detune:
      x.Detune = static_cast<int8_t>(p[1]);
      break;
    case TSynthCommand::DefineWave:
      if (p[1] < kWaveforms) std::memcpy(ToneTable[p[1]], p + 2, kWaveLength);
      break;
    // Levels above 15 are clamped to 15, the top of the amplitude range VoiceStep expects.
    case TSynthCommand::DefineEnvelope:
      if (p[1] < kEnvelopes)
        for (int j = 0; j < kEnvLevels; ++j)
          EnvTables[p[1]][j] = p[2 + j] > 15 ? uint8_t{15} : p[2 + j];
      break;
    case TSynthCommand::Vibrato:
      x.VibRestart = static_cast<int8_t>(p[1]);
      x.VibSpeed = static_cast<int8_t>(p[2]) * 65536;
      if (!sine_) sine_ = Sine();  // before the first sample that reads it
      x.VibDepth = static_cast<int8_t>(p[3]);
      break;
    case TSynthCommand::OneShot:
      x.OneShot = p[1] == 1;
      break;
    case TSynthCommand::LoadInstrument: {
      // The name, its zero, then the slot: the slot is the last byte of the command.
      const std::string_view name(reinterpret_cast<const char*>(p + 1), size - 3);
      x.Cmd = p + size;
      LoadWaveSlot(name, p[size - 1]);
      return;
    }
    case TSynthCommand::End:
      StopVoice(v);
      return;
  }
  x.Cmd = p + size;
}

}  // namespace kelvo
