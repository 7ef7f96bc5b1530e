// kelvo card creates, lists and sets memory cards; a script run by kelvo eval saves a high
// score in a card beside it and finds it again in the next run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/RunKelvo.h"
#include "support/ScratchDir.h"

namespace kelvo::testing {
namespace {

namespace fs = std::filesystem;

TEST(CardCommandTest, CreatesListsAndSetsEntries) {
  ScratchDir dir;
  const std::string card = dir.HostPath("save.dat");
  TKelvoRun run = RunKelvo({"card", card});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(fs::file_size(card), 68u);

  EXPECT_EQ(RunKelvo({"card", card, "best", "100"}).exitCode, 0);
  EXPECT_EQ(RunKelvo({"card", card, "名前", "ケルボ"}).exitCode, 0);
  EXPECT_EQ(RunKelvo({"card", card, "best", "250"}).exitCode, 0);
  run = RunKelvo({"card", card});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "best\t250\n名前\tケルボ\n");
}

TEST(CardCommandTest, TheListingEscapesWhatWouldBreakItsLines) {
  // Keys and values with a tab, line ends and backslashes, as a game may have stored them: each
  // entry stays one line of KEY, a tab and VALUE, and the listing reads back unambiguously.
  ScratchDir dir;
  const std::string card = dir.HostPath("save.dat");
  ASSERT_EQ(RunKelvo({"card", card, "a\tb", "line\r\nnext"}).exitCode, 0);
  ASSERT_EQ(RunKelvo({"card", card, "C:\\path\\", "\\t is not a tab"}).exitCode, 0);
  const TKelvoRun run = RunKelvo({"card", card});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "a\\tb\tline\\r\\nnext\n"
            "C:\\\\path\\\\\t\\\\t is not a tab\n");
}

TEST(CardCommandTest, ADamagedCardIsReportedAndKept) {
  ScratchDir dir;
  const std::string damaged = std::string(64, 'H') + "\x05\0\0\0";
  const std::string card = dir.Write("bad.dat", damaged);
  for (const auto& args : {std::vector<std::string>{"card", dir.HostPath("bad.dat")},
                           std::vector<std::string>{"card", dir.HostPath("bad.dat"), "k", "v"}}) {
    TKelvoRun run = RunKelvo(args);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("kelvo card:"), std::string::npos) << run.err;
  }
  EXPECT_EQ(ReadWholeFile(dir.HostPath("bad.dat")), damaged);
  EXPECT_EQ(RunKelvo({"card"}).exitCode, 2);
  EXPECT_EQ(RunKelvo({"card", card, "only-key"}).exitCode, 2);
}

TEST(CardCommandTest, AScriptSavesAndReloadsAHighScore) {
  ScratchDir dir;
  ASSERT_EQ(RunKelvo({"card", dir.HostPath("save.dat")}).exitCode, 0);
  const std::string script =
      dir.Write("game.kelvo",
                "extends Object;\n"
                "c = new MemoryCard(\"save.dat\");\n"
                "best = valueOf(c.get(\"best\"));\n"
                "if (best == null) best = 0;\n"
                "score = best + 100;\n"
                "c.set(\"best\", score);\n"
                "print(score);\n"
                "w = new FileWriter(\"last.txt\"); w.writeText(score); w.close();\n");
  for (const char* expected : {"100\n", "200\n", "300\n"}) {
    TKelvoRun run = RunKelvo({"eval", dir.HostPath("game.kelvo")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, expected);
  }
  EXPECT_EQ(RunKelvo({"card", dir.HostPath("save.dat")}).out, "best\t300\n");
  // The script's folder stands for the page's folder: its files go to files/ there.
  EXPECT_EQ(ReadWholeFile(dir.HostPath("files/last.txt")), "300");
}

}  // namespace
}  // namespace kelvo::testing
