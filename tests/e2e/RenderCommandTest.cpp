// kelvo render: one second of a song that runs every command keeps the digest pinned here, a
// song built here gives the samples worked out by hand, the shipped song renders on the fixed
// schedule, and songs that do not load are errors.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/RunKelvo.h"
#include "sound/SoundTestSupport.h"
#include "support/ScratchDir.h"
#include "support/Sha256.h"

namespace kelvo::testing {
namespace {

std::string BuildDir() { return std::filesystem::path(KELVO_EXE).parent_path().string(); }

std::string WriteTemp(const ScratchDir& scratch, const std::string& name,
                      const std::string& bytes) {
  scratch.Write(name, bytes);
  return scratch.HostPath(name);
}

uint32_t Le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<uint32_t>(static_cast<uint8_t>(s[at + i])) << (8 * i);
  return v;
}

// A render is a WAV file of 8-bit mono samples at 44100 Hz: one sample from the first of its 20
// calls a second, 2205 from each later one.
void ExpectWavOfCalls(const std::string& wav, uint32_t calls) {
  const uint32_t samples = 1 + (calls - 1) * 2205;
  ASSERT_EQ(wav.size(), 44 + samples);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(Le32(wav, 4), 36 + samples);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(Le32(wav, 24), 44100u);
  EXPECT_EQ(wav[34], 8);  // bits per sample
  EXPECT_EQ(Le32(wav, 40), samples);
}

// The synthesizer's output, pinned apart from its code. tests/fixtures/sound/every_command.txt
// runs every command of the music streams within its first second, sounds the noise waveform and
// plays an instrument; its tone file and instrument are made here from simple formulas. The
// digest is the SHA-256 of the WAV file that second renders to (sha256sum prints the same).
//
// It changes only when what the synthesizer plays changes. When that is meant, listen to the
// render the failing test leaves in the file it names, and if it sounds right, put the digest
// it reports in place of this one (say so in the commit message).
constexpr const char* kEveryCommandDigest =
    "b93bcc58bdac568efbf79a75545f284fe3ea7f3b7cb96093d36e3e65b83e4629";

TEST(RenderCommand, OneSecondOfEveryCommandKeepsItsPinnedDigest) {
  ScratchDir root;
  std::string tones;
  for (int w = 0; w < 96; ++w)
    for (int i = 0; i < 32; ++i) tones += static_cast<char>((w * 7 + i * 8) & 0xFF);
  for (int e = 0; e < 16; ++e)
    for (int j = 0; j < 32; ++j) tones += static_cast<char>((31 - j) / 2);
  root.Write("tones.wdt", tones);
  std::vector<uint8_t> instrument;
  for (int i = 0; i < 700; ++i) instrument.push_back(static_cast<uint8_t>(28 + (i % 50) * 4));
  root.Write("every_command.wav", WavBytes(1, 44100, 8, instrument));
  const std::string song = root.HostPath("every_command.svo");
  TKelvoRun songc = RunTool("kelvo-songc", {KELVO_FIXTURES "/sound/every_command.txt", song});
  ASSERT_EQ(songc.exitCode, 0) << songc.err;

  // The program directory holds the tone file and the instrument.
  const std::string out = root.HostPath("every_command.wav.out");
  TKelvoRun r = RunKelvo({"--root", root.host, "render", song, out, "--seconds", "1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string wav = ReadWholeFile(out);
  ExpectWavOfCalls(wav, 20);
  const std::string digest = Sha256Hex(wav);
  if (digest != kEveryCommandDigest) {
    const std::string kept = ::testing::TempDir() + "every_command_render.wav";
    std::filesystem::copy_file(out, kept, std::filesystem::copy_options::overwrite_existing);
    ADD_FAILURE() << "the synthesizer's output changed: digest " << digest << "; the render is in "
                  << kept;
  }
}

TEST(RenderCommand, TheShippedSongRendersOnTheFixedSchedule) {
  ScratchDir scratch;
  const std::string song = BuildDir() + "/Usr/music/demo.svo";
  const std::string out = scratch.HostPath("demo.wav");
  TKelvoRun r = RunKelvo({"render", song, out, "--seconds", "1"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string wav = ReadWholeFile(out);
  ExpectWavOfCalls(wav, 20);
  size_t loud = 0;
  for (size_t i = 44; i < wav.size(); ++i) loud += wav[i] != '\x80';
  EXPECT_GT(loud, wav.size() / 2);
  // Ten seconds by default.
  TKelvoRun ten = RunKelvo({"render", song, out});
  ASSERT_EQ(ten.exitCode, 0) << ten.err;
  ExpectWavOfCalls(ReadWholeFile(out), 200);
}

TEST(RenderCommand, ASongBuiltHereGivesTheHandComputedSamples) {
  // Waveform 0 all 228, envelope 0 all 15: amp = 15 x 128 = 1920 and every sample of the note
  // is 128 + 228 x 1920 div 2048 - 1920 div 16 = 128 + 213 - 120 = 221.
  std::string tones(3584, '\0');
  for (int i = 0; i < 3072; ++i) tones[i] = static_cast<char>(i < 32 ? 228 : 128);
  for (int i = 3072; i < 3584; ++i) tones[i] = 15;
  ScratchDir scratch;
  const std::string tonesPath = WriteTemp(scratch, "tones.wdt", tones);
  const std::string song =
      WriteTemp(scratch, "song.svo",
                SongBytes(1500, 10, {TStream().Volume(128).Note(45, 40000).End().bytes}));
  const std::string out = scratch.HostPath("song.wav");
  TKelvoRun r = RunKelvo({"render", song, out, "--tones", tonesPath, "--seconds", "0.5"});
  ASSERT_EQ(r.exitCode, 0) << r.err;  // status 5 (number 1500) still plays
  const std::string wav = ReadWholeFile(out);
  ASSERT_EQ(wav.size(), 44u + 1 + 9 * 2205);
  EXPECT_EQ(static_cast<uint8_t>(wav[44]), 128);  // the first sample runs the commands
  for (size_t i = 45; i < wav.size(); ++i) ASSERT_EQ(static_cast<uint8_t>(wav[i]), 221) << i;
}

TEST(RenderCommand, SongsThatDoNotLoadAndBadArgumentsAreErrors) {
  ScratchDir scratch;
  const std::string out = scratch.HostPath("error.wav");
  const std::string nine = WriteTemp(scratch, "nine.svo", SongBytes(1, 9, {TStream().End().bytes}));
  const std::string cut =
      WriteTemp(scratch, "cut.svo", SongBytes(1, 10, {TStream().End().bytes}).substr(0, 12));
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
