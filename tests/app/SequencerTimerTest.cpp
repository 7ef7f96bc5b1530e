// The sequencer's timer pumps the music whatever the frame loop does: a paused game's song
// goes on playing.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/MainWindowFixture.h"
#include "app/PlayRun.h"
#include "sound/SoundSystem.h"
#include "support/ScratchDir.h"

namespace kelvo::testing {
namespace {

class SequencerTimerTest : public MainWindowFixture {};

TEST_F(SequencerTimerTest, MusicGoesOnWhileTheGameIsPaused) {
  const std::filesystem::path built = std::filesystem::path(KELVO_EXE).parent_path();
  std::filesystem::copy_file(built / "tones.wdt", std::filesystem::path(dir.host) / "tones.wdt");
  TSoundSystem& sound = static_cast<TNativeLibrary&>(*system->Natives).Sound();
  sound.UseDevice(std::make_unique<TNullAudioStream>(clock));
  sound.StartSystem();
  const std::string wav = dir.HostPath("out.wav");
  ASSERT_TRUE(sound.WriteRenderedSamplesTo(FromPosixPath(wav)));
  player->PumpSequencerHook = [&sound] { sound.Pump(); };
  TSequencerTimer timer(sound, clock.NowMs());
  timers.Add(timer);
  std::string song;  // the system path as a string literal: each backslash doubled
  for (char c : FromPosixPath((built / "Usr" / "music" / "demo.svo").string()))
    song += c == '\\' ? std::string("\\\\") : std::string(1, c);
  ASSERT_TRUE(player->OpenClassPage(
      dir.Write("Music.kelvo", "extends Object;\nmusic = new BGM(); music.play(\"" + song +
                                   "\", 1);\nwhile (1) suspend();\n"),
      false))
      << Boxes();
  // One second of playing, one of pause, each in 17 ms passes with the timers ticking.
  auto second = [&] {
    for (int i = 0; i < 59; ++i) {
      clock.Advance(TFrameLoop::kStepMs);
      main->Tick();
      player->Pass();
    }
    return std::filesystem::file_size(wav);
  };
  const auto played = second();
  EXPECT_GT(played, 30000u);
  main->P1Click();  // F3
  ASSERT_FALSE(player->Loop.runSwitch);
  const auto paused = second();
  // The pause rendered about as much again (44100 samples a second, within a timer tick).
  EXPECT_GT(paused - played, 40000u);
  EXPECT_LT(paused - played, 48000u);
  // Without the timer nothing would have: the frame loop does not pump while paused.
  timer.SetEnabled(false, clock.NowMs());
  EXPECT_EQ(second(), paused);
}

}  // namespace
}  // namespace kelvo::testing
