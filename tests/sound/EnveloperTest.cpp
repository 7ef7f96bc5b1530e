// The synthesizer on streams built here, with sample values worked out by hand from its
// formulas.
#include "sound/Enveloper.h"

#include <gtest/gtest.h>

#include "sound/SoundTestSupport.h"
#include "support/ScratchDir.h"

namespace kelvo::testing {
namespace {

using TVoiceState = TEnveloper::TVoiceState;
using enum TSynthCommand;

std::vector<uint8_t> Ramp() {
  std::vector<uint8_t> r(32);
  for (int i = 0; i < 32; ++i) r[i] = static_cast<uint8_t>(i * 8);
  return r;
}

TEST(Enveloper, TheStepAndSineTablesHoldTheirDefinedValues) {
  const int32_t* steps = TEnveloper::StepTable();
  EXPECT_EQ(steps[0], 3184535);
  EXPECT_EQ(steps[9], 5356093);
  EXPECT_EQ(steps[36], 25453959);
  EXPECT_EQ(steps[45], 42890924);
  EXPECT_EQ(steps[95], 778163908);
  const int8_t* sine = TEnveloper::SineTable();
  // 6.2831852 is a little short of 2 pi: the peaks truncate to 126, not 127.
  EXPECT_EQ(sine[0], 0);
  EXPECT_EQ(sine[1], 0);
  EXPECT_EQ(sine[100], 38);
  EXPECT_EQ(sine[512], 126);
  EXPECT_EQ(sine[1024], 0);
  EXPECT_EQ(sine[1536], -126);
  TManualAudioStream device;
  TEnveloper e(device);
  EXPECT_EQ(e.EnvTables[3][0], 15);
  EXPECT_EQ(e.EnvTables[3][1], 15);
  EXPECT_EQ(e.EnvTables[3][2], 14);
  EXPECT_EQ(e.EnvTables[3][31], 0);
  EXPECT_EQ(e.ToneTable[7][15], 103);
  EXPECT_EQ(e.ToneTable[7][16], 153);
  EXPECT_EQ(e.Tempo, 120);
  EXPECT_EQ(e.FxDelay, 1000);
  EXPECT_EQ(e.Voices[4].EnvSpeed, 5);
  EXPECT_EQ(e.Voices[4].State, TVoiceState::Stopped);
}

TEST(Enveloper, TheFirstRenderProducesOneSampleAndLaterOnesWhatThePlayerPlayed) {
  TSynthRig rig;
  EXPECT_EQ(rig.Render(2205).size(), 1u);
  EXPECT_EQ(rig.synth.WritePos, 2205);
  EXPECT_EQ(rig.synth.LastEnd, 2205);
  EXPECT_EQ(rig.Render(2205).size(), 2205u);
  EXPECT_EQ(rig.synth.LastEnd, 4410);
  // Across the end of the ring (22050 samples by default).
  rig.Render(22050 - 4410 - 5);
  const std::vector<uint8_t> across = rig.Render(100);
  EXPECT_EQ(across.size(), 100u);
  EXPECT_EQ(rig.synth.LastEnd, 95);
  EXPECT_EQ(rig.Render(0).size(), 0u);
  // Without voices every sample is silence, 128, and the clock runs on.
  EXPECT_EQ(across, std::vector<uint8_t>(100, 128));
  EXPECT_EQ(rig.synth.Time, 1 + 2205 + (22050 - 4410 - 5) + 100);
}

TEST(Enveloper, ANoteOnARampWaveformGivesTheHandComputedSamples) {
  TSynthRig rig;
  TStream s;
  s.DefineWave(1, Ramp()).Wave(1).Volume(100).Note(45, 10).End();
  rig.synth.SetSequence(0, s.bytes.data(), s.Size());
  // Sample 1 runs the commands (the voice is silent until then).
  EXPECT_EQ(rig.Render(1), std::vector<uint8_t>{128});
  EXPECT_EQ(rig.synth.Voices[0].Step, 42890924);
  EXPECT_EQ(rig.synth.Voices[0].NextEvent, 20);
  // amp = 15 x 100 = 1500; out = 128 + s x 1500 div 2048 - 93. The phase advances by
  // 42890924 per sample and its top 5 bits pick the sample: 0, 0, 0, 0, then 1 (value 8).
  EXPECT_EQ(rig.Render(6), (std::vector<uint8_t>{35, 35, 35, 35, 40, 40}));
  EXPECT_EQ(rig.synth.Voices[0].Phase, 6u * 42890924u);
  // The envelope moved on every second sample of the call: 3 x 5.
  EXPECT_EQ(rig.synth.Voices[0].EnvPos, 15);
  // The note ends at tick 20 and the end command stops the voice.
  rig.RunUntil(20);
  EXPECT_EQ(rig.synth.Voices[0].State, TVoiceState::Active);
  rig.RunUntil(21);
  EXPECT_EQ(rig.synth.Voices[0].State, TVoiceState::Stopped);
  EXPECT_EQ(rig.Render(3), (std::vector<uint8_t>{128, 128, 128}));
}

TEST(Enveloper, TheEnvelopeStepsDownAfterItsPositionPasses4096) {
  TSynthRig rig;
  TStream s;
  s.DefineWave(2, std::vector<uint8_t>(32, 200)).Wave(2).Volume(16).Cmd(EnvSpeed, {255});
  s.Note(45, 1000).End();
  rig.synth.SetSequence(0, s.bytes.data(), s.Size());
  rig.Render(1);
  // Level 15: amp 240, out = 128 + 48000 div 2048 - 15 = 136; level 14: 128 + 21 - 14 = 135.
  // The position grows by 255 on every second sample and reaches 4335 (level index 2) after
  // the 17th step, which the 35th sample of the call is the first to hear.
  const std::vector<uint8_t> out = rig.Render(36);
  for (int i = 0; i < 34; ++i) EXPECT_EQ(out[i], 136) << i;
  EXPECT_EQ(out[34], 135);
  EXPECT_EQ(out[35], 135);
}

TEST(Enveloper, TempoSetsHowLongANoteLasts) {
  for (int tempo : {120, 60}) {
    TSynthRig rig;
    TStream s;
    s.Tempo(tempo).Volume(10).Note(45, 22050).End();
    rig.synth.SetSequence(0, s.bytes.data(), s.Size());
    const int64_t samples = 44100LL * 120 / tempo;  // one second at 120, two at 60
    rig.RunUntil(samples);
    EXPECT_EQ(rig.synth.Voices[0].State, TVoiceState::Active) << tempo;
    rig.RunUntil(samples + 1);
    EXPECT_EQ(rig.synth.Voices[0].State, TVoiceState::Stopped) << tempo;
  }
}

TEST(Enveloper, TheHighestTempoOverALongRingWrapsWithoutOverflowing) {
  TManualAudioStream device;
  TEnveloper e(device);
  e.SetBufferSize(59999);
  e.StartSynth();
  TStream s;
  s.Tempo(65535).Volume(10).Note(45, 65535).Jump(-3);
  e.SetSequence(0, s.bytes.data(), s.Size());
  device.played = 1;
  e.Render();
  device.played += 59998;
  e.Render();  // the accumulator passes 2^31 within this call
  EXPECT_EQ(e.LastEnd, 59999 % 59999);
  EXPECT_GE(e.TempoAcc, -119);
  EXPECT_LE(e.TempoAcc, 119);
}

TEST(Enveloper, TwoSyncPointsResumeBothVoicesOneTickLater) {
  TSynthRig rig;
  TStream a, b;
  a.Note(45, 5).Cmd(Sync).Note(45, 1000).End();
  b.Note(50, 50).Cmd(Sync).Note(50, 1000).End();
  rig.synth.SetSequence(0, a.bytes.data(), a.Size());
  rig.synth.SetSequence(1, b.bytes.data(), b.Size());
  // Voice 0 reaches its sync point at tick 10 (in sample 11), voice 1 at tick 100.
  rig.RunUntil(11);
  EXPECT_EQ(rig.synth.Voices[0].State, TVoiceState::Paused);
  rig.RunUntil(100);
  EXPECT_EQ(rig.synth.Voices[0].State, TVoiceState::Paused);
  EXPECT_EQ(rig.synth.Voices[1].State, TVoiceState::Active);
  rig.RunUntil(101);
  EXPECT_EQ(rig.synth.Voices[0].State, TVoiceState::Active);
  EXPECT_EQ(rig.synth.Voices[1].State, TVoiceState::Active);
  EXPECT_EQ(rig.synth.Voices[0].NextEvent, 101);
  EXPECT_EQ(rig.synth.Voices[1].NextEvent, 101);
  rig.RunUntil(102);
  EXPECT_EQ(rig.synth.Voices[0].NextEvent, 101 + 2000);
  EXPECT_EQ(rig.synth.Voices[1].NextEvent, 101 + 2000);
}

TEST(Enveloper, JumpsLoopAndTheGuardAndTheStreamBoundsStopTheVoice) {
  struct Case {
    const char* name;
    TStream stream;
    TVoiceState state;  // after 50 samples
    size_t pointer;     // command pointer offset then
  };
  std::vector<Case> cases;
  cases.push_back({"jump to itself", TStream().Jump(0), TVoiceState::Stopped, 0});
  cases.push_back({"loop", TStream().Note(45, 1).Jump(-3), TVoiceState::Active, 3});
  cases.push_back({"jump past the end", TStream().Note(45, 1).Jump(100), TVoiceState::Stopped, 3});
  cases.push_back({"jump before the start", TStream().Jump(-1), TVoiceState::Stopped, 0});
  cases.push_back({"jump to the end", TStream().Jump(5), TVoiceState::Stopped, 0});
  cases.push_back({"cut volume", TStream().Cmd(Volume), TVoiceState::Stopped, 0});
  cases.push_back({"cut note", TStream().Op({45, 1}), TVoiceState::Stopped, 0});
  cases.push_back({"cut jump", TStream().Cmd(Jump, {0, 0}), TVoiceState::Stopped, 0});
  cases.push_back({"cut waveform", TStream().Cmd(DefineWave, {1, 2, 3}), TVoiceState::Stopped, 0});
  cases.push_back(
      {"unterminated label", TStream().Cmd(Label, {'a', 'b'}), TVoiceState::Stopped, 0});
  cases.push_back(
      {"label then end", TStream().Cmd(Label, {'a', 0}).End(), TVoiceState::Stopped, 3});
  cases.push_back(
      {"text then note", TStream().Cmd(Text, {0}).Note(1, 1000), TVoiceState::Active, 5});
  cases.push_back({"stream runs out", TStream().Note(45, 1), TVoiceState::Stopped, 3});
  cases.push_back({"unknown byte", TStream().Op({0x80}).Cmd(Nop), TVoiceState::Stopped, 1});
  cases.push_back({"empty stream", TStream(), TVoiceState::Stopped, 0});
  for (Case& c : cases) {
    TSynthRig rig;
    // An empty vector's data may be null: give the voice a real (empty) stream.
    c.stream.bytes.reserve(1);
    rig.synth.SetSequence(0, c.stream.bytes.data(), c.stream.Size());
    rig.RunUntil(50);
    EXPECT_EQ(rig.synth.Voices[0].State, c.state) << c.name;
    EXPECT_EQ(static_cast<size_t>(rig.synth.Voices[0].Cmd - c.stream.bytes.data()), c.pointer)
        << c.name;
  }
}

TEST(Enveloper, ASilentNoteHoldsItsPhasesWhileTheEnvelopeMovesOn) {
  {
    TSynthRig rig;
    TStream s;
    s.Cmd(Vibrato, {0, 10, 5}).Volume(0).Note(45, 1000).End();
    rig.synth.SetSequence(0, s.bytes.data(), s.Size());
    rig.Render(1);
    EXPECT_EQ(rig.Render(10), std::vector<uint8_t>(10, 128));
    EXPECT_EQ(rig.synth.Voices[0].Phase, 0u);
    EXPECT_EQ(rig.synth.Voices[0].VibPhase, 0u);
    EXPECT_EQ(rig.synth.Voices[0].EnvPos, 25);
  }
  {
    TSynthRig rig;
    TStream s;
    s.Volume(100).Note(45, 2).Rest(1000).End();
    rig.synth.SetSequence(0, s.bytes.data(), s.Size());
    rig.Render(1);
    // Samples 2-5 sound (the rest starts at tick 4, after the sound of sample 5).
    const std::vector<uint8_t> out = rig.Render(20);
    EXPECT_EQ(out[3], 110);
    for (int i = 4; i < 20; ++i) EXPECT_EQ(out[i], 128) << i;
    EXPECT_TRUE(rig.synth.Voices[0].Mute);
    EXPECT_EQ(rig.synth.Voices[0].Phase, 4u * 42890924u);
    EXPECT_EQ(rig.synth.Voices[0].EnvPos, 50);
  }
}

TEST(Enveloper, DetuneVibratoAndSlidesFollowTheirIntegerArithmetic) {
  {
    TSynthRig rig;
    rig.synth.Voices[0].Detune = 1;
    rig.synth.NoteOn(0, 45, false);
    EXPECT_EQ(rig.synth.Voices[0].Step, 42890924 + 20942);
    rig.synth.Voices[0].Detune = -1;
    rig.synth.NoteOn(0, 45, false);
    EXPECT_EQ(rig.synth.Voices[0].Step, 42890924 - 20942);
    EXPECT_EQ(rig.synth.Voices[0].SlideLen, -1);
  }
  {
    TSynthRig rig;
    TStream s;
    s.Cmd(Vibrato, {0, 127, 10}).Volume(100).Note(45, 1000).End();
    rig.synth.SetSequence(0, s.bytes.data(), s.Size());
    rig.Render(1);
    rig.synth.Voices[0].VibPhase = 512u << 21;  // sine 126
    // swing = 126 x (42890924 div 512) x 10 div 256 = 412310
    rig.Render(1);
    EXPECT_EQ(rig.synth.Voices[0].Phase, 42890924u + 412310u);
    EXPECT_EQ(rig.synth.Voices[0].VibPhase, 512u << 21);  // toggle was false
    rig.Render(2);
    EXPECT_EQ(rig.synth.Voices[0].Phase, 3u * (42890924u + 412310u));
    EXPECT_EQ(rig.synth.Voices[0].VibPhase, (512u << 21) + 127u * 65536u);
  }
  {
    TSynthRig rig;
    TStream s;
    s.Volume(100).Slide(36, 48, 10).End();
    rig.synth.SetSequence(0, s.bytes.data(), s.Size());
    rig.Render(1);
    EXPECT_EQ(rig.synth.Voices[0].SlideStart, 25453959);
    EXPECT_EQ(rig.synth.Voices[0].SlideEnd, 50907919);
    EXPECT_EQ(rig.synth.Voices[0].SlideLen, 20);
    // r = 20 - 1: (50907919 div 20) x 1 + (25453959 div 20) x 19
    rig.Render(1);
    EXPECT_EQ(rig.synth.Voices[0].Step, 26726638);
    rig.Render(1);
    EXPECT_EQ(rig.synth.Voices[0].Step, 27999336);
    // A slide with notes out of range keeps the old steps.
    rig.synth.PortaOn(0, 96, 40, false);
    EXPECT_EQ(rig.synth.Voices[0].SlideStart, 25453959);
  }
}

TEST(Enveloper, AWaveformIsReferencedSoRedefiningItIsHeardAtOnce) {
  TSynthRig rig;
  TStream a, b;
  a.Wave(1).Volume(100).Note(45, 1000).End();
  b.Rest(2).DefineWave(1, std::vector<uint8_t>(32, 248)).Rest(1000).End();
  rig.synth.SetSequence(0, a.bytes.data(), a.Size());
  rig.synth.SetSequence(1, b.bytes.data(), b.Size());
  rig.Render(1);
  EXPECT_EQ(rig.synth.Voices[0].WaveData, &rig.synth.ToneTable[1][0]);
  // Square wave (103): 128 + 75 - 93 = 110. Voice 1 redefines waveform 1 at tick 4, after voice
  // 0 sounded in sample 5: from sample 6 on, 248 gives 128 + 181 - 93 = 216.
  EXPECT_EQ(rig.Render(6), (std::vector<uint8_t>{110, 110, 110, 110, 216, 216}));
}

// Each sample writes the next entry of waveform 95 with a value of 90 .. 167 from a generator
// with a fixed seed. The values below were worked out apart from the code: xorshift32 (13, 17,
// 5) from 0x2545F491, 90 + (top 16 bits x 78) div 65536.
TEST(Enveloper, Waveform95IsNoiseFromAFixedSeed) {
  TSynthRig rig;
  const uint8_t* noise = rig.synth.ToneTable[95];
  auto head = [&] { return std::vector<uint8_t>(noise, noise + 8); };
  rig.Render(1);
  rig.Render(31);
  EXPECT_EQ(head(), (std::vector<uint8_t>{158, 132, 120, 90, 163, 167, 132, 95}));
  // The next 32 samples write every entry again, with new values.
  const std::vector<uint8_t> first(noise, noise + 32);
  rig.Render(32);
  EXPECT_EQ(head(), (std::vector<uint8_t>{157, 124, 115, 103, 160, 92, 117, 154}));
  for (int i = 0; i < 32; ++i) {
    EXPECT_GE(noise[i], 90) << i;
    EXPECT_LE(noise[i], 167) << i;
  }
  EXPECT_NE(std::vector<uint8_t>(noise, noise + 32), first);
}

class EnveloperSlots : public ::testing::Test {
 protected:
  // A WAV file of `frames` samples of `value` in the scratch folder; its system path.
  std::string WriteWav(const std::string& name, uint8_t value, int frames) {
    return scratch.Write(name, WavBytes(1, 44100, 8, std::vector<uint8_t>(frames, value)));
  }
  ScratchDir scratch;
};

TEST_F(EnveloperSlots, InstrumentsPlayOnceAtTheirStep) {
  TSynthRig rig;
  rig.synth.LoadWaveSlot(WriteWav("slot_a.wav", 200, 1000), 96);
  ASSERT_TRUE(rig.synth.InstrumentSlots[0]);
  EXPECT_EQ(rig.synth.InstrumentSlots[0]->Len, 1024);
  EXPECT_EQ(rig.synth.InstrumentSlots[0]->Bits, 10);
  TStream s;
  s.Wave(96).Volume(100).Note(36, 30000).End();
  rig.synth.SetSequence(0, s.bytes.data(), s.Size());
  rig.Render(1);
  EXPECT_TRUE(rig.synth.Voices[0].OneShot);
  EXPECT_EQ(rig.synth.Voices[0].Shift, 10);
  // (2^30 shr 8) div 388 = 10810, times 25453959 div 65536 = 388.
  EXPECT_EQ(rig.synth.Voices[0].Step, 10810 * 388);
  // The phase stops at the first value within 2 steps of 2^32: 1023 steps.
  rig.RunUntil(3000);
  EXPECT_EQ(rig.synth.Voices[0].Phase, 1023u * 4194280u);
  EXPECT_EQ(rig.Render(2), (std::vector<uint8_t>{128, 128}));  // the padding is silence
  rig.synth.NoteOn(0, 48, false);
  EXPECT_EQ(rig.synth.Voices[0].Step, 10810 * (50907919 / 65536));
  EXPECT_EQ(rig.synth.Voices[0].Phase, 0u);
}

TEST_F(EnveloperSlots, TheLoadCommandFindsInstrumentsInTheProgramDirectory) {
  WriteWav("stream_inst.wav", 90, 100);
  TManualAudioStream device;
  TEnveloper e(device, scratch.system);
  e.StartSynth();
  TStream s;
  s.Cmd(LoadInstrument,
        {'s', 't', 'r', 'e', 'a', 'm', '_', 'i', 'n', 's', 't', '.', 'w', 'a', 'v', 0, 98});
  s.Wave(98).Volume(10).Note(36, 100).End();
  e.SetSequence(0, s.bytes.data(), s.Size());
  device.played = 1;
  e.Render();
  ASSERT_TRUE(e.InstrumentSlots[2]);
  EXPECT_EQ(e.InstrumentSlots[2]->Len, 128);
  EXPECT_EQ(e.Voices[0].WaveData[0], 90);
  EXPECT_EQ(e.Voices[0].Shift, 7);
  // A name without its slot byte does not fit: the voice stops there.
  TStream cut;
  cut.Cmd(LoadInstrument, {'x', 0});
  e.SetSequence(1, cut.bytes.data(), cut.Size());
  device.played += 1;
  e.Render();
  EXPECT_EQ(e.Voices[1].State, TVoiceState::Stopped);
  EXPECT_EQ(e.Voices[1].Cmd, cut.bytes.data());
}

TEST_F(EnveloperSlots, ASampleAVoiceStillReadsStaysAliveWhenItsSlotIsReloaded) {
  TSynthRig rig;
  const std::string a = WriteWav("slot_keep_a.wav", 200, 64);
  const std::string b = WriteWav("slot_keep_b.wav", 60, 64);
  rig.synth.LoadWaveSlot(a, 97);
  rig.synth.SelectWave(0, 97);
  rig.synth.SelectWave(0, 100);  // empty: the sample of 97 stays
  EXPECT_EQ(rig.synth.Voices[0].WaveNum, 100);
  EXPECT_EQ(rig.synth.Voices[0].WaveData[0], 200);
  rig.synth.SelectWave(2, 97);
  rig.synth.LoadWaveSlot(b, 97);
  // Voice 2 was on waveform 97 and is switched to 0; voice 0 keeps reading its old sample.
  EXPECT_EQ(rig.synth.Voices[2].WaveNum, 0);
  EXPECT_EQ(rig.synth.Voices[2].WaveData, &rig.synth.ToneTable[0][0]);
  EXPECT_EQ(rig.synth.Voices[0].WaveData[0], 200);
  EXPECT_EQ(rig.synth.Voices[0].Sample.use_count(), 1);
  EXPECT_EQ(rig.synth.InstrumentSlots[1]->Data[0], 60);
  // Playing it reads the kept sample (AddressSanitizer would catch a freed one): the first
  // sample of the note is 200, so 128 + 200 x 1500 div 2048 - 93 = 181.
  TStream play;
  play.Volume(100).Note(36, 1000).End();
  rig.synth.SetSequence(0, play.bytes.data(), play.Size());
  rig.Render(1);
  EXPECT_EQ(rig.Render(1), std::vector<uint8_t>{181});
  // A missing file changes nothing; slot numbers outside 96-111 name no slot.
  rig.synth.SelectWave(3, 97);
  rig.synth.LoadWaveSlot("no such file.wav", 97);
  EXPECT_EQ(rig.synth.Voices[3].WaveNum, 97);
  std::vector<const TWavLoader*> slots;
  for (const auto& slot : rig.synth.InstrumentSlots) slots.push_back(slot.get());
  const std::vector<uint8_t> waveform95(rig.synth.ToneTable[95], rig.synth.ToneTable[95] + 32);
  for (int outside : {95, 112, 127, 0, -1}) {
    rig.synth.LoadWaveSlot(a, outside);
    for (int i = 0; i < TEnveloper::kSlots; ++i)
      EXPECT_EQ(rig.synth.InstrumentSlots[i].get(), slots[i])
          << outside << " loaded slot " << 96 + i;
  }
  EXPECT_EQ(std::vector<uint8_t>(rig.synth.ToneTable[95], rig.synth.ToneTable[95] + 32),
            waveform95);
  EXPECT_EQ(rig.synth.Voices[3].WaveNum, 97);
}

TEST(Enveloper, EffectsTakeChannelsOneToNineAndMixClamped) {
  TSynthRig rig;
  rig.Render(1);
  rig.Render(2204);  // play position and LastEnd 2205
  // Each effect is mixed at once into the rendered ring from the play position + 1000 round
  // to LastEnd (21050 samples); Render mixes the 3950 that remain.
  std::vector<std::vector<uint8_t>> data(10, std::vector<uint8_t>(25000, 255));
  for (int i = 0; i < 9; ++i) rig.synth.PlayEffect(0, data[i].data(), 25000, 128);
  EXPECT_EQ(rig.synth.Effects[0].Remaining, 0);
  for (int c = 1; c <= 9; ++c) {
    EXPECT_EQ(rig.synth.Effects[c].Remaining, 3950) << c;
    EXPECT_EQ(rig.synth.Effects[c].Read, data[c - 1].data() + 21050) << c;
  }
  // 128 + (127 x 128) div 128 = 255, clamped when several add up.
  EXPECT_EQ(rig.synth.Ring[3205], 255);
  EXPECT_EQ(rig.synth.Ring[2204], 255);
  EXPECT_EQ(rig.synth.Ring[2205], 128);
  EXPECT_EQ(rig.synth.Ring[3204], 128);
  // A tenth effect replaces channel 9.
  rig.synth.PlayEffect(0, data[9].data(), 25000, 128);
  EXPECT_EQ(rig.synth.Effects[9].Read, data[9].data() + 21050);
  EXPECT_EQ(rig.Render(3), (std::vector<uint8_t>{255, 255, 255}));
  EXPECT_EQ(rig.synth.Effects[9].Remaining, 3947);
}

TEST(Enveloper, AnEffectLongerThanTheRenderedPartIsMixedByRender) {
  TSynthRig rig;
  rig.Render(1);
  rig.Render(99);  // play position 100
  rig.synth.FxDelay = rig.synth.RingLen - 3;
  const std::vector<uint8_t> quiet = {192, 192, 192, 192, 192};
  rig.synth.PlayEffect(0, quiet.data(), 5, 64);
  // (64 x 64) div 128 = 32 on the last three rendered samples, then two more by Render.
  EXPECT_EQ(rig.synth.Ring[97], 160);
  EXPECT_EQ(rig.synth.Ring[99], 160);
  EXPECT_EQ(rig.synth.Effects[1].Remaining, 2);
  EXPECT_EQ(rig.Render(4), (std::vector<uint8_t>{160, 160, 128, 128}));
}

TEST(Enveloper, NoteOnAndPortaOnIgnoreWhatNamesNoVoiceOrNote) {
  TSynthRig rig;
  rig.synth.Voices[0].Step = 7;
  rig.synth.NoteOn(0, 96, false);
  rig.synth.NoteOn(10, 45, false);
  rig.synth.PortaOn(10, 1, 2, false);
  rig.synth.SelectWave(-1, 3);
  EXPECT_EQ(rig.synth.Voices[0].Step, 7);
  rig.synth.NoteOn(0, 99, false);
  EXPECT_TRUE(rig.synth.Voices[0].Mute);
  EXPECT_EQ(rig.synth.Voices[0].Step, 7);
}

}  // namespace
}  // namespace kelvo::testing
