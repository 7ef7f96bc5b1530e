// The MIDI player link end to end: BGM of a ".mid" file starts kelvo-midiplay from the program
// directory, which answers the presence check, plays the file (here into a file instead of the
// sound card) and acts on "stop" and "exit". Skipped where the player or a sound font is
// missing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "e2e/RunKelvo.h"
#include "platform/Files.h"
#include "platform/MidiShare.h"
#include "sound/MidiPlayerLink.h"
#include "sound/SoundSystem.h"

namespace kelvo::testing {
namespace {

std::string MidiFile() {
  // Format 0, one track, 96 ticks a quarter: middle C for four quarters, then the end.
  const std::string track("\x00\x90\x3C\x64\x83\x00\x80\x3C\x40\x00\xFF\x2F\x00", 13);
  std::string m("MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60", 14);
  m += "MTrk";
  m += std::string("\x00\x00\x00", 3) + static_cast<char>(track.size());
  return m + track;
}

uintmax_t SizeOf(const std::string& path) {
  std::error_code ec;
  const uintmax_t n = std::filesystem::file_size(path, ec);
  return ec ? 0 : n;
}

template <class F>
bool WaitUntil(F condition, int ms) {
  for (int waited = 0; waited < ms; waited += 50) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

TEST(MidiPlayer, BgmStartsThePlayerWhichPlaysStopsAndExits) {
  const std::filesystem::path buildDir = std::filesystem::path(KELVO_EXE).parent_path();
  if (!std::filesystem::exists(buildDir / "kelvo-midiplay"))
    GTEST_SKIP() << "kelvo-midiplay not built";
  if (!std::filesystem::exists("/usr/share/sounds/sf2/default-GM.sf2") &&
      !std::filesystem::exists("/usr/share/sounds/sf2/FluidR3_GM.sf2"))
    GTEST_SKIP() << "no General MIDI sound font";
  const std::string audio = ::testing::TempDir() + "midiplay_out.raw";
  std::filesystem::remove(audio);
  setenv("KELVO_MIDIPLAY_AUDIO", ("file:" + audio).c_str(), 1);
  const std::string mid = ::testing::TempDir() + "midiplay_tune.MID";
  std::ofstream(mid, std::ios::binary) << MidiFile();

  THostRegistry hosts;
  TSoundSystem sound(hosts, FromPosixPath(buildDir.string()));
  sound.UseMidiLink(MakeMidiPlayerLink());
  std::unique_ptr<TMidiLink> probe = MakeMidiPlayerLink();
  sound.PlayBgm(FromPosixPath(mid), true);
  EXPECT_EQ(sound.BgmKind, TSoundSystem::kBgmMidi);
  EXPECT_TRUE(sound.MidiPlayerPath.ends_with("kelvo-midiplay"));
  {
    TShareMem block(kMidiShareName, kMidiShareSize);
    EXPECT_NE(block.Get32(0), 0u);
    EXPECT_EQ(block.Get32(4), 1u);  // the loop flag of the play command
  }
  ASSERT_TRUE(probe->IsPlayerRunning(30));
  // The player renders the file: its output grows.
  EXPECT_TRUE(WaitUntil([&] { return SizeOf(audio) > 10000; }, 5000)) << SizeOf(audio);
  sound.StopMusic();
  EXPECT_EQ(sound.BgmKind, TSoundSystem::kBgmNone);
  EXPECT_TRUE(probe->IsPlayerRunning(3));
  sound.CloseMainWindow();
  EXPECT_TRUE(WaitUntil([&] { return !probe->IsPlayerRunning(1); }, 5000));
  // The probes made the block again after the player removed it; no one holds it now.
  TShareMem::Unlink(kMidiShareName);
  unsetenv("KELVO_MIDIPLAY_AUDIO");
  std::filesystem::remove(audio);
}

TEST(MidiPlayer, WithoutAPlayerCommandsGoNowhere) {
  // A handle that names no player: nothing answers, nothing is sent.
  EXPECT_FALSE(SendMidiPlayerMessage(0, kMidiPresenceMessage, 5, 100).has_value());
  EXPECT_FALSE(SendMidiPlayerMessage(0x7FFFFFF0u, kMidiPresenceMessage, 5, 100).has_value());
}

}  // namespace
}  // namespace kelvo::testing
