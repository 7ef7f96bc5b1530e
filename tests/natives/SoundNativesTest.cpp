// The sound natives called from scripts on the booted kernel, over the sound
// system: effect handles from the host registry, BGM by extension with the remembered loop
// flag, the MIDI player link, and MediaPlayer.
#include <gtest/gtest.h>

#include "e2e/RunKelvo.h"
#include "natives/NativeLibrary.h"
#include "sound/SoundSystem.h"
#include "sound/SoundTestSupport.h"
#include "support/KernelFixture.h"

namespace kelvo::testing {
namespace {

// Records what the system asks of the MIDI player; a player "starts" when StartPlayer is
// called.
class TRecordingMidiLink : public TMidiLink {
 public:
  explicit TRecordingMidiLink(std::vector<std::string>& log) : log_(log) {}
  bool IsPlayerRunning(int tries) override {
    log_.push_back("check " + std::to_string(tries));
    return running_;
  }
  void StartPlayer(const std::string& path) override {
    log_.push_back("start");
    running_ = true;
  }
  void SendPlayerCommand(const std::string& text, bool loop) override {
    log_.push_back(text + (loop ? " loop" : " once"));
  }

 private:
  std::vector<std::string>& log_;
  bool running_ = false;
};

class SoundNatives : public KernelFixture {
 protected:
  SoundNatives() {
    Boot();
    sound = &static_cast<TNativeLibrary&>(*system->Natives).Sound();
    auto device = std::make_unique<TManualAudioStream>();
    deviceRef = device.get();
    sound->UseDevice(std::move(device));
    sound->UseMidiLink(std::make_unique<TRecordingMidiLink>(midi));
    wav = dir.Write("fx\\hit.wav", WavBytes(1, 44100, 8, std::vector<uint8_t>(30000, 220)));
    const std::vector<uint8_t> tune = TStream().Volume(50).Note(45, 100).End().bytes;
    std::string song("\x01\0\0\0\x0a", 5);
    for (int v = 0; v < 10; ++v) {
      const uint32_t len = v == 0 ? static_cast<uint32_t>(tune.size()) : 0;
      for (int i = 0; i < 4; ++i) song += static_cast<char>((len >> (8 * i)) & 0xFF);
      if (v == 0) song.append(tune.begin(), tune.end());
    }
    svo = dir.Write("music\\song.SVO", song);
    mid = dir.Write("music\\tune.mid", "MThd");
  }
  // A script string literal of a system path.
  static std::string Lit(const std::string& path) {
    std::string out = "\"";
    for (char c : path) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out + "\"";
  }

  TSoundSystem* sound = nullptr;
  TManualAudioStream* deviceRef = nullptr;
  std::vector<std::string> midi;
  std::string wav, svo, mid;
};

TEST_F(SoundNatives, EffectsAreRegistryHandlesThatPlayOnlyWhileLoaded) {
  const auto lines = Run("extends Object; se = new SoundEffect(" + Lit(wav) +
                         "); print(se._se != 0);"
                         "$h = se._se; se.play(); missing = new SoundEffect(\"nowhere.wav\");"
                         "print(missing._se); missing.play();");
  ASSERT_EQ(lines, (std::vector<std::string>{"1", "0"})) << Boxes();
  const uint32_t handle = static_cast<uint32_t>(std::stoul(Global("$h")));
  ASSERT_NE(sound->EffectOf(handle), nullptr);
  EXPECT_EQ(sound->EffectOf(handle)->Len, 30000);
  EXPECT_TRUE(sound->MZ.Synth().Opened);
  EXPECT_GT(sound->MZ.Synth().Effects[1].Remaining, 0);
  // Made-up numbers and handles of other host objects name no effect.
  EXPECT_EQ(sound->EffectOf(handle + 1), nullptr);
  EXPECT_EQ(sound->EffectOf(12345), nullptr);
  Run("extends Object; m = new MediaPlayer(); m.freeAllSE(); se = new SoundEffect(null);"
      "se._se = $h; se.play();");
  EXPECT_EQ(sound->EffectOf(handle), nullptr);
  for (const auto& e : sound->MZ.Synth().Effects) EXPECT_EQ(e.Remaining, 0);
}

TEST_F(SoundNatives, BgmPlaysSongsThroughTheSequencerAndMidiThroughThePlayer) {
  Run("extends Object; b = new BGM(); b.play(" + Lit(svo) + ", 0);");
  EXPECT_EQ(sound->BgmKind, TSoundSystem::kBgmSequencer);
  EXPECT_FALSE(sound->BgmLoop);
  EXPECT_EQ(sound->MZ.Synth().Voices[0].State, TEnveloper::TVoiceState::Active);
  Run("extends Object; m = new MediaPlayer(); m.stop();");
  EXPECT_EQ(sound->BgmKind, TSoundSystem::kBgmNone);
  EXPECT_EQ(sound->MZ.Synth().Voices[0].State, TEnveloper::TVoiceState::Stopped);
  // MIDI: the player is started once, and the loop flag is remembered.
  Run("extends Object; b = new BGM(); b.play(" + Lit(mid) + ", 1);");
  sound->PlayBgm(mid, std::nullopt);  // _n_play with one argument
  EXPECT_EQ(sound->BgmKind, TSoundSystem::kBgmMidi);
  EXPECT_EQ(midi, (std::vector<std::string>{"check 3", "start", "check 10", mid + " loop",
                                            "check 3", mid + " loop"}));
  midi.clear();
  sound->SetSoundEnabled(false);
  EXPECT_EQ(midi, std::vector<std::string>{"stop once"});
  EXPECT_EQ(sound->BgmKind, TSoundSystem::kBgmNone);
  // While sound is off, BGM and effects are ignored.
  Run("extends Object; b = new BGM(); b.play(" + Lit(svo) + ", 1);");
  EXPECT_EQ(sound->BgmKind, TSoundSystem::kBgmNone);
  sound->SetSoundEnabled(true);
  // Missing files and other extensions play nothing.
  Run("extends Object; b = new BGM(); b.play(\"nowhere.svo\"); b.play(" + Lit(wav) + ");");
  EXPECT_EQ(sound->BgmKind, TSoundSystem::kBgmNone);
  midi.clear();
  sound->CloseMainWindow();
  EXPECT_EQ(midi, std::vector<std::string>{"exit once"});
}

TEST_F(SoundNatives, SetEnableOpensAndClosesTheOutput) {
  Run("extends Object; m = new MediaPlayer(); m.setEnable(1);");
  EXPECT_TRUE(sound->MZ.Synth().Opened);
  Run("extends Object; m = new MediaPlayer(); m.setEnable(0);");
  EXPECT_FALSE(sound->MZ.Synth().Opened);
}

}  // namespace
}  // namespace kelvo::testing

namespace kelvo::testing {
namespace {

// --wav writes what the player plays: the ring as the device plays it, that is what was
// rendered a ring length (20,000 samples) earlier, with the sound effects mixed in since. An
// effect is heard, and recorded, from 1,000 samples after the moment it is played.
TEST_F(SoundNatives, WavOptionWritesWhatThePlayerPlays) {
  const std::string out = dir.Write("out.wav", "");
  ASSERT_TRUE(sound->WriteRenderedSamplesTo(out));
  Run("extends Object; b = new BGM(); b.play(" + Lit(svo) + ", 0);");
  const TEnveloper& synth = sound->MZ.Synth();
  deviceRef->played = 2205;
  sound->Pump();
  deviceRef->played = 4410;
  sound->Pump();
  const std::string rendered(synth.Ring.begin() + 2204, synth.Ring.begin() + 4410);
  ASSERT_NE(rendered.find_first_not_of('\x80'), std::string::npos);
  std::string recorded = ReadWholeFile(dir.HostPath("out.wav"));
  ASSERT_EQ(recorded.size(), 44u + 1 + 2205);
  EXPECT_EQ(recorded.substr(0, 4), "RIFF");
  EXPECT_EQ(static_cast<uint8_t>(recorded[40]), (1 + 2205) & 0xFF);
  EXPECT_TRUE(recorded.substr(44) == std::string(1 + 2205, '\x80'));  // the ring it began with

  // Samples of 220 add 92 where they are mixed in.
  Run("extends Object; se = new SoundEffect(" + Lit(wav) + "); se.play();");
  for (int64_t played = 4410 + 2205; played < 4410 + 20000; played += 2205) {
    deviceRef->played = static_cast<uint64_t>(played);
    sound->Pump();
  }
  deviceRef->played = 4410 + 20000;
  sound->Pump();
  recorded = ReadWholeFile(dir.HostPath("out.wav"));
  ASSERT_EQ(recorded.size(), 44u + 1 + 2205 + 20000);
  const std::string samples = recorded.substr(44);  // sample k played ring position 2204 + k
  EXPECT_EQ(static_cast<uint8_t>(samples[5409 - 2204]), 128);
  EXPECT_EQ(static_cast<uint8_t>(samples[5410 - 2204]), 220);
  // A ring length on, what was rendered comes round again, with the effect in it.
  for (size_t k = 0; k < rendered.size(); ++k) {
    const int expected = std::min(255, static_cast<uint8_t>(rendered[k]) + 92);
    ASSERT_EQ(static_cast<uint8_t>(samples[20000 + k]), expected) << k;
  }
}

}  // namespace
}  // namespace kelvo::testing

namespace kelvo::testing {
namespace {}  // namespace
}  // namespace kelvo::testing
