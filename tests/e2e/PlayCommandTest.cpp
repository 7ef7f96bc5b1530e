// kelvo [options] FILE.kelvo, run headless: frames, screenshots, scripted input, the log.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/RunKelvo.h"
#include "platform/ImageFile.h"
#include "platform/Files.h"
#include "support/GifFrames.h"
#include "support/ScratchDir.h"

namespace kelvo::testing {
namespace {

const std::string kFixtures = std::string(KELVO_FIXTURES) + "/play/";

TEST(PlayCommandTest, AHeadlessRunShowsTheSpritesAndDeliversTheScriptedInput) {
  ScratchDir dir;
  const std::string shot = dir.HostPath("shot.png");
  const TKelvoRun run =
      RunKelvo({"--headless", "--frames", "5", "--screenshot", shot, "--input",
                kFixtures + "click.input", "--log", "-", kFixtures + "Clicker.kelvo"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The log carries the print lines (among the boot's log lines), each on a line of its own.
  EXPECT_NE(run.out.find("\nmouseDown 100,50,1,0\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nonDown 300,300,0,1\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("onDown 100"), std::string::npos);

  std::unique_ptr<TSurface> frame = LoadImageFile(FromPosixPath(shot));
  EXPECT_EQ(frame->Width(), 560);
  EXPECT_EQ(frame->Height(), 384);
  struct Probe {
    int32_t x, y;
    uint32_t colour;
  };
  for (const Probe& p : {Probe{100, 50, 0x0000FF}, Probe{90, 40, 0x0000FF}, Probe{110, 60, 1118481},
                         Probe{20, 200, 0x00FF00}, Probe{50, 200, 1118481}, Probe{5, 5, 0xFF0000},
                         Probe{559, 383, 1118481}})
    EXPECT_EQ(frame->Pixel(p.x, p.y), p.colour) << p.x << "," << p.y;
}

// Joysticks, the input box and the cursor follow the input script; System's exit ends the run
// after the pass that asked, before the frames asked for are done.
TEST(PlayCommandTest, AHeadlessRunDeliversJoysticksTextAndTheInputBoxAndEndsOnExit) {
  const TKelvoRun run =
      RunKelvo({"--headless", "--frames", "20", "--input", kFixtures + "devices.input", "--log",
                "-", kFixtures + "Devices.kelvo"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const char* const expected[] = {
      "\nf1 x=10000 left=1 b1=0 status=0 text= mouse=0,0\n",
      "\nf2 x=10000 left=2 b1=0 status=0 text= mouse=0,0\n",
      "\nf3 x=10000 left=3 b1=1 status=0 text=山田 mouse=0,0\n",
      "\nf4 x=10000 left=4 b1=2 status=0 text=山田 mouse=40,50\n",
      "\nf5 x=10000 left=5 b1=3 status=1 text=山田太郎 mouse=40,50\n",
      "\nf6 x=10000 left=6 b1=4 status=1 text=山田太郎 mouse=40,50\n",
  };
  size_t at = 0;
  for (const char* line : expected) {
    at = run.out.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << run.out;
  }
  EXPECT_EQ(run.out.find("\nf7 "), std::string::npos) << run.out;
}

// The frame loop pumps the sequencer: a headless run that plays the shipped song writes what
// the synthesizer rendered with --wav, 2205 samples for each 50 ms the simulated clock moved.
TEST(PlayCommandTest, TheLogShowsEachSourceCompiledAndFileSummedOnlyWhenVerbose) {
  ScratchDir dir;
  dir.Write("Hello.kelvo", "extends Object;\nprint(\"hello\");\n");
  for (const bool verbose : {false, true}) {
    std::vector<std::string> args = {"--headless", "--frames", "2", "--log", "-"};
    if (verbose) args.push_back("--verbose");
    args.push_back(dir.HostPath("Hello.kelvo"));
    const TKelvoRun run = RunKelvo(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("hello\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Ready\n"), std::string::npos) << run.out;
    // Each kernel class is named as the boot compiles or loads it.
    EXPECT_EQ(run.out.find("Compiling kernel/classes") != std::string::npos, verbose) << run.out;
    EXPECT_EQ(run.out.find("hashCode ..") != std::string::npos, verbose) << run.out;
  }
}

TEST(PlayCommandTest, AHeadlessRunRendersItsMusicIntoTheWavFile) {
  ScratchDir dir;
  std::string song;  // the system path as a string literal: each backslash doubled
  for (char c : FromPosixPath(std::filesystem::path(KELVO_EXE).parent_path().string() +
                              "/Usr/music/demo.svo"))
    song += c == '\\' ? std::string("\\\\") : std::string(1, c);
  dir.Write("Music.kelvo", "extends Object;\nmusic = new BGM(); music.play(\"" + song +
                               "\", 1);\nwhile (1) suspend();\n");
  const std::string wav = dir.HostPath("out.wav");
  const TKelvoRun run =
      RunKelvo({"--headless", "--frames", "60", "--wav", wav, dir.HostPath("Music.kelvo")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string bytes = ReadWholeFile(wav);
  ASSERT_GT(bytes.size(), 44u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  const std::string samples = bytes.substr(44);
  // About one second of sound (60 steps of 17 ms), not silence.
  EXPECT_GT(samples.size(), 30000u);
  EXPECT_LT(samples.size(), 60000u);
  EXPECT_NE(samples.find_first_not_of('\x80'), std::string::npos);
}

// --gif records the passes it is told: squares of 40 colours that move each pass, from pass 21
// to 40, end on the very picture --screenshot writes after pass 40, colour for colour.
TEST(PlayCommandTest, AGifRecordsThePassesItIsTold) {
  ScratchDir dir;
  dir.Write("Squares.kelvo",
            "extends classes.game.Char;\nt = 0;\nwhile (1) {\n  t += 1;\n  if ($_doDraw) {\n"
            "    i = 0;\n    while (i < 40) {\n"
            "      fillRect(i * 13 + t, i * 9, i * 13 + t + 12, i * 9 + 8, i * 409600 + 255 - i);\n"
            "      i += 1;\n    }\n  }\n  suspend();\n}\n");
  const std::string gif = dir.HostPath("squares.gif"), png = dir.HostPath("squares.png");
  const TKelvoRun run =
      RunKelvo({"--headless", "--frames", "40", "--gif", gif, "--gif-from", "21", "--gif-frames",
                "20", "--screenshot", png, dir.HostPath("Squares.kelvo")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const TGifFrames frames = ReadGifFrames(gif);
  ASSERT_TRUE(frames.Error.empty()) << frames.Error;
  // 20 passes of 17 ms, none shown shorter than 2 hundredths: 14 frames, 34 hundredths.
  EXPECT_GE(frames.Frames.size(), 12u);
  EXPECT_LE(frames.Frames.size(), 20u);
  int32_t total = 0;
  for (int32_t d : frames.Delays) {
    EXPECT_GE(d, 2);
    total += d;
  }
  EXPECT_NEAR(total, 34, 1);
  const std::unique_ptr<TSurface> shot = LoadImageFile(FromPosixPath(png));
  ASSERT_TRUE(shot);
  ASSERT_EQ(frames.Width, shot->Width());
  ASSERT_EQ(frames.Height, shot->Height());
  int64_t differ = 0;
  for (int32_t y = 0; y < shot->Height(); ++y)
    for (int32_t x = 0; x < shot->Width(); ++x)
      differ +=
          frames.Frames.back()[static_cast<size_t>(y) * frames.Width + x] != shot->Pixel(x, y);
  EXPECT_EQ(differ, 0);
}

// Paths in messages are shown relative to the game's folder, with "/", so that a terminal or an
// editor opens them: a compile error of a page's class (when played and when checked), a
// run-time error's call trace through a class in a folder of the game, the log's page line.
TEST(PlayCommandTest, MessagesShowPathsRelativeToTheGamesFolder) {
  ScratchDir dir;
  dir.Write("broken/play.cmml",
            "<resourcelist name=\"usr\"><resourcelist name=\"classes\">"
            "<class name=\"Hero\" src=\"Hero.kelvo\"/></resourcelist>"
            "</resourcelist>");
  dir.Write("broken/Hero.kelvo", "extends classes.game.Char;\n\nx = = 3;\n");
  dir.Write("trace/play.cmml",
            "<resourcelist name=\"usr\"><resourcelist name=\"classes\">"
            "<class name=\"Bad\" src=\"sub\\Bad.kelvo\"/></resourcelist>"
            "<resourcelist name=\"gen\"><generator className=\"Bad\" name=\"$bad\"/>"
            "</resourcelist></resourcelist>");
  dir.Write("trace/sub/Bad.kelvo",
            "extends classes.game.Char;\nfunction boom(a) {\n  return a.foo();\n}\nboom(3);\n");
  dir.Write("eval/Appear.kelvo", "appear(3);\n");
  // A kernel class is named whole: the program directory's name opens only from there.
  const std::string kernel = std::filesystem::path(KELVO_EXE).parent_path().string() +
                             "/kernel/classes/lang/Object.kelvo:";
  const struct {
    std::vector<std::string> args;
    std::string err, out;  // lines of standard error and standard output
    std::string cwd = {};
  } cases[] = {
      {{"--headless", "--frames", "2", "--log", "-", dir.HostPath("broken/play.cmml")},
       "Hero.kelvo:3:3: 文法エラー:Hero.kelvo\n",
       "\nLoading Page play.cmml\nHero.kelvo:3:3: 文法エラー:Hero.kelvo\n"},
      {{"check", dir.HostPath("broken/play.cmml")}, "Hero.kelvo:3:3: 文法エラー:Hero.kelvo\n", ""},
      {{"--headless", "--frames", "3", dir.HostPath("trace/play.cmml")},
       "メソッドfooを呼び出せません\n  at Bad.boom (sub/Bad.kelvo:3:17)\n"
       "  at Bad.main (sub/Bad.kelvo:5:8)\n",
       ""},
      {{"eval", "Appear.kelvo"}, "  at Object.appear (" + kernel, "", dir.HostPath("eval")},
  };
  for (const auto& c : cases) {
    const TKelvoRun run = RunKelvo(c.args, {.before = c.cwd.empty() ? "" : "cd '" + c.cwd + "'"});
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    EXPECT_NE(run.out.find(c.out), std::string::npos) << run.out;
    EXPECT_EQ(run.err.find(dir.host), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\\'), std::string::npos) << run.err;
  }
}

TEST(PlayCommandTest, ExitStatusAndErrors) {
  ScratchDir dir;
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* err;  // part of standard error
  };
  dir.Write("Broken.kelvo", "extends Object;\nwhile (");
  dir.Write("bad.input", "1 mouse jump 1 2\n");
  const Case cases[] = {
      {{"--headless", "--frames", "1", dir.HostPath("Broken.kelvo")}, 2, ""},
      {{"--headless", dir.HostPath("Missing.kelvo")}, 2, ""},
      {{"--headless", "--input", dir.HostPath("none.input"), kFixtures + "Clicker.kelvo"},
       2,
       "none.input"},
      {{"--headless", "--input", dir.HostPath("bad.input"), kFixtures + "Clicker.kelvo"},
       2,
       "input line 1"},
      {{"--headless", "--frames", "x", kFixtures + "Clicker.kelvo"}, 2, "--frames"},
      {{"--headless", "--frames", "0", kFixtures + "Clicker.kelvo"}, 0, ""},
      // A recording that would begin after the run ends writes nothing and says so.
      {{"--headless", "--frames", "3", "--gif", dir.HostPath("late.gif"), "--gif-from", "4",
        kFixtures + "Clicker.kelvo"},
       2,
       "ended before pass 4"},
      {{"--headless", "--gif-frames", "0", kFixtures + "Clicker.kelvo"}, 2, "--gif-frames"},
      {{"--headless", "--gif", dir.HostPath("no-folder/x.gif"), kFixtures + "Clicker.kelvo"},
       2,
       "x.gif"},
  };
  for (const Case& c : cases) {
    const TKelvoRun run = RunKelvo(c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args.back() << "\n" << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace kelvo::testing
