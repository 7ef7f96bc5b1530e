// kelvo render: the shipped song renders on the fixed schedule, a song
// built here gives the samples worked out by hand, and songs that do not load are errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "e2e/RunKelvo.h"
#include "platform/Files.h"
#include "sound/SongRenderer.h"
#include "sound/SoundTestSupport.h"

namespace kelvo::testing {
namespace {

std::string BuildDir() { return std::filesystem::path(KELVO_EXE).parent_path().string(); }

std::string WriteTemp(const std::string& name, const std::string& bytes) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

uint32_t Le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
  return v;
}

TEST(RenderCommand, TheShippedSongRendersOnTheFixedSchedule) {
  const std::string song = BuildDir() + "/Usr/music/demo.svo";
  const std::string out = ::testing::TempDir() + "demo_render.wav";
  TKelvoRun r = RunKelvo({"render", song, out, "--seconds", "1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string wav = ReadWholeFile(out);
  const uint32_t samples = 1 + 19 * 2205;  // 20 renders: one sample, then 2205 each
  ASSERT_EQ(wav.size(), 44 + samples);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(Le32(wav, 4), 36 + samples);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(Le32(wav, 24), 44100u);
  EXPECT_EQ(wav[34], 8);  // bits per sample
  EXPECT_EQ(Le32(wav, 40), samples);
  // Not silence, and the same samples as the renderer in this process.
  size_t loud = 0;
  for (size_t i = 44; i < wav.size(); ++i) loud += wav[i] != '\x80';
  EXPECT_GT(loud, samples / 2);
  TSongRenderResult again = RenderSong(FromPosixPath(song), FromPosixPath(BuildDir() + "/tones.wdt"),
                                       20, FromPosixPath(BuildDir()));
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_EQ(std::string(again.samples.begin(), again.samples.end()), wav.substr(44));
  // Ten seconds by default.
  TKelvoRun ten = RunKelvo({"render", song, out});
  ASSERT_EQ(ten.exitCode, 0) << ten.err;
  EXPECT_EQ(ReadWholeFile(out).size(), 44u + 1 + 199 * 2205);
}

TEST(RenderCommand, ASongBuiltHereGivesTheHandComputedSamples) {
  // Waveform 0 all 228, envelope 0 all 15: amp = 15 x 128 = 1920 and every sample of the note
  // is 128 + 228 x 1920 div 2048 - 1920 div 16 = 128 + 213 - 120 = 221.
  std::string tones(3584, '\0');
  for (int i = 0; i < 3072; ++i) tones[i] = static_cast<char>(i < 32 ? 228 : 128);
  for (int i = 3072; i < 3584; ++i) tones[i] = 15;
  const std::string tonesPath = WriteTemp("render_tones.wdt", tones);
  const std::string song = WriteTemp("render_song.svo", SongBytes(1500, 10, {TStream().Volume(128).Note(45, 40000).End().bytes}));
  const std::string out = ::testing::TempDir() + "render_song.wav";
  TKelvoRun r = RunKelvo({"render", song, out, "--tones", tonesPath, "--seconds", "0.5"});
  ASSERT_EQ(r.exitCode, 0) << r.err;  // status 5 (number 1500) still plays
  const std::string wav = ReadWholeFile(out);
  ASSERT_EQ(wav.size(), 44u + 1 + 9 * 2205);
  EXPECT_EQ(static_cast<uint8_t>(wav[44]), 128);  // the first sample runs the commands
  for (size_t i = 45; i < wav.size(); ++i) ASSERT_EQ(static_cast<uint8_t>(wav[i]), 221) << i;
}

TEST(RenderCommand, SongsThatDoNotLoadAndBadArgumentsAreErrors) {
  const std::string out = ::testing::TempDir() + "render_error.wav";
  const std::string nine = WriteTemp("render_nine.svo", SongBytes(1, 9, {{0xFF}}));
  const std::string cut = WriteTemp("render_cut.svo", SongBytes(1, 10, {{0xFF}}).substr(0, 12));
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* errHas;
  };
  const Case cases[] = {
      {{"render", "/nowhere/song.svo", out}, 1, "could not be opened"},
      {{"render", nine, out}, 1, "malformed (status 3)"},
      {{"render", cut, out}, 1, "malformed (status 3)"},
      {{"render", nine, out, "--tones", "/nowhere/tones.wdt"}, 1, "tone file"},
      {{"render", nine}, 2, "Usage: kelvo render"},
      {{"render", nine, out, "--seconds", "0"}, 2, "--seconds"},
      {{"render", nine, out, "--seconds"}, 2, "needs a value"},
      {{"render", nine, out, "--loud"}, 2, "unknown option"},
  };
  for (const Case& c : cases) {
    TKelvoRun r = RunKelvo(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.args[1] << "\n" << r.err;
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace kelvo::testing
