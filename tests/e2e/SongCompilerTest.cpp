// kelvo-songc: song texts compile to song files, their command streams byte for byte.
#include <gtest/gtest.h>

#include <fstream>

#include "e2e/RunKelvo.h"
#include "support/ScratchDir.h"

namespace kelvo::testing {
namespace {

// kelvo-songc on the song text, written beside `out` as OUT.txt.
TKelvoRun RunSongc(const std::string& text, const std::string& out) {
  const std::string in = out + ".txt";
  std::ofstream(in, std::ios::binary) << text;
  return RunTool("kelvo-songc", {in, out});
}

// The song file's bytes are written out here as a reader of the file would take them, not
// taken from the table of commands the compiler writes them from.
TEST(SongCompiler, TextBecomesTheSongFileByteForByte) {
  ScratchDir scratch;
  const std::string out = scratch.HostPath("out.svo");
  TKelvoRun r = RunSongc(
      "number 7\n"
      "voice 0   # comment\n"
      "tempo 150\nvol 90\nwave 3\nenv 2\nenvspeed 6\ndetune -2\nvibrato 1 5 -3\n"
      "label top\nA4 C5/8 R/2. G4*300\ntie\nslide C4 G4/16\nsync\njump top\n"
      "voice 2\noneshot 1\ntext \"hi\"\nnop\nraw 0x70 1\n",
      out);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string svo = ReadWholeFile(out);
  const std::string v0(
      "\x67\x96\x00"
      "\x64\x5a"
      "\x66\x03"
      "\x6b\x02"
      "\x65\x06"
      "\x6e\xfe"
      "\x73\x01\x05\xfd"
      "\x6d"
      "top"
      "\x00"
      "\x2d\x11\x2b"
      "\x30\x88\x15"
      "\x63\x33\x81"
      "\x2b\x2c\x01"
      "\x69"
      "\x6a\x24\x2b\xc4\x0a"
      "\x6c"
      "\x68\xe8\xff\xff\xff",
      46);
  const std::string v2(
      "\x74\x01"
      "\x6f"
      "hi"
      "\x00"
      "\x70"
      "\x70\x01"
      "\xff",
      10);
  std::string expected("\x07\x00\x00\x00\x0a", 5);
  for (int v = 0; v < 10; ++v) {
    const std::string& block = v == 0 ? v0 : v == 2 ? v2 : std::string();
    expected += static_cast<char>(block.size());
    expected += std::string(3, '\0');
    expected += block;
  }
  EXPECT_EQ(svo, expected);
}

TEST(SongCompiler, OctavesAndRepeatsWriteTheNotesTheyStandFor) {
  // Octave-less notes take the voice's octave (4 at first), moved by "octave N", "oN", "<" and
  // ">"; "[ ... ]N" repeats its body N times (2 without N), nested; voices keep their octave;
  // "&" ties two notes.
  ScratchDir scratch;
  const std::string out = scratch.HostPath("mml.svo");
  TKelvoRun shorthand = RunSongc(
      "voice 0\nlen /8\nC E > C <\noctave 2\nG# o6 Bb/4\n[ A [ R ]3 ]2\nvoice 1\nC & D\n", out);
  ASSERT_EQ(shorthand.exitCode, 0) << shorthand.err;
  const std::string a = ReadWholeFile(out);
  TKelvoRun spelled = RunSongc(
      "voice 0\nlen /8\nC4 E4 C5\nG#2 Bb6/4\nA6 R R R A6 R R R\nvoice 1\nC4\ntie\nD4\n", out);
  ASSERT_EQ(spelled.exitCode, 0) << spelled.err;
  EXPECT_EQ(a, ReadWholeFile(out));
}

TEST(SongCompiler, MistakesNameTheLineAndColumn) {
  ScratchDir scratch;
  const std::string out = scratch.HostPath("bad.svo");
  struct Case {
    const char* text;
    const char* err;
  };
  for (const Case& c : {Case{"A4\n", ":1:1: commands need a voice first"},
                        Case{"voice 0\nvol 300\n", ":2:5: 300 is outside 0 .. 255"},
                        Case{"voice 0\nC4 H4\n", ":2:4: unknown command or note 'H4'"},
                        Case{"voice 0\n  C9\n", ":2:3: note C9 is outside C1 .. B8"},
                        Case{"voice 1\njump nowhere\n", ":2:6: no label nowhere in this voice"},
                        Case{"voice 0\nC4/3000\n", ":2:3: 3000 is outside 1 .. 128"},
                        Case{"voice 0\nslide C4 G4/x\n", ":2:12: 'x' is not a number"},
                        Case{"voice 0\noctave 8\nC >\n", ":3:3: octave 9 is outside 1 .. 8"},
                        Case{"voice 0\nC [ D\n", ":2:3: [ is not closed by ]"},
                        Case{"voice 0\nC [ D\nvoice 1\nC\n", ":2:3: [ is not closed by ]"},
                        Case{"voice 0\nC D ]3\n", ":2:5: ] without ["},
                        Case{"voice 0\n[\nlabel x\n]\n", ":3:1: a label cannot stand inside [ ]"},
                        Case{"voice 0\ntext \"open\n", ":2:6: unterminated text"}}) {
    TKelvoRun r = RunSongc(c.text, out);
    EXPECT_EQ(r.exitCode, 1) << c.text;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.text << r.err;
  }
}

}  // namespace
}  // namespace kelvo::testing
