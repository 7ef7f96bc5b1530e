// Reload on save, headless: the input script saves the game's files at known passes (touch and
// copy), and --watch looks at them before every pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/RunKelvo.h"
#include "platform/ImageFile.h"
#include "platform/Surface.h"
#include "support/ScratchDir.h"

namespace kelvo::testing {
namespace {

// Hero version N: says so when it starts, then counts its passes aloud every fifth one.
std::string Hero(int version) {
  const std::string v = std::to_string(version);
  // The loop calls update() once a pass, so "tick N" appears every fifth pass; that shows which
  // version's code is still running after a save that fails to compile.
  return "extends classes.game.Char;\nprint(\"hero " + v +
         "\");\nn = 0;\nwhile (1) {\n  n += 1;\n  if (n % 5 == 0) print(\"tick " + v +
         "\");\n  update();\n}\n";
}

class Watch : public ::testing::Test {
 protected:
  // The game folder holds the page, its class and its pattern sheet; the other versions sit
  // outside it until saves.input copies them over game/Hero.kelvo.
  Watch() {
    dir.Write("game\\page.cmml",
              "<resourcelist name=\"usr\">\n <resourcelist name=\"patterns\">\n"
              "  <cpattern name=\"$pat_sheet\" src=\"sheet.png\"/>\n </resourcelist>\n"
              " <resourcelist name=\"classes\">\n  <class name=\"Hero\" src=\"Hero.kelvo\"/>\n"
              " </resourcelist>\n <resourcelist name=\"gen\">\n"
              "  <generator className=\"Hero\" name=\"$hero\"/>\n </resourcelist>\n"
              "</resourcelist>\n");
    dir.Write("game\\Hero.kelvo", Hero(1));
    dir.Write("Hero2.kelvo", Hero(2));
    dir.Write("Hero3.kelvo", Hero(3));
    // The call to print lacks its closing parenthesis, so this version never compiles and "hero 4"
    // must never be printed.
    dir.Write("Broken.kelvo", "extends classes.game.Char;\nprint(\"hero 4\";\n");
    TSurface sheet(4, 4);
    WritePngFile(sheet, 4, 4, dir.HostPath("game/sheet.png"));
    // Each line is a pass number and a file action; touch saves sheet.png again without changing
    // its bytes, and that alone must still restart the page.
    dir.Write("saves.input",
              "10 copy Hero2.kelvo game/Hero.kelvo\n"
              "20 copy Broken.kelvo game/Hero.kelvo\n"
              "30 copy Hero3.kelvo game/Hero.kelvo\n"
              "40 touch game/sheet.png\n");
  }
  TKelvoRun Play(const std::vector<std::string>& options) {
    // The 45 passes take in all four saves (10 to 40) and leave time for version 3 to start again
    // after the sheet's save; "--log -" puts the log on standard output, where the tests read it.
    std::vector<std::string> args = {
        "--headless", "--frames", "45", "--input", dir.HostPath("saves.input"), "--log", "-"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(dir.HostPath("game/page.cmml"));
    return RunKelvo(args);
  }

  ScratchDir dir;
};

// Each of `lines` is in the log, in this order.
void ExpectInOrder(const std::string& log, const std::vector<std::string>& lines) {
  size_t from = 0;
  for (const std::string& line : lines) {
    const size_t at = log.find(line, from);
    ASSERT_NE(at, std::string::npos) << "'" << line << "' in turn in\n" << log;
    // Moving on by one rather than by the line's length lets the next line start on the newline
    // that ended this one: "\nhero 1\n" and "\nHero.kelvo saved..." share that newline in the log.
    from = at + 1;
  }
}

TEST_F(Watch, ASavedSourceRestartsThePageAndABrokenOneKeepsTheOldCode) {
  const TKelvoRun run = Play({"--watch"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ExpectInOrder(run.out,
                {
                    "\nhero 1\n",
                    "\nHero.kelvo saved: the page starts again\n",
                    "\nhero 2\n",
                    // The broken save: its error, and version 2 goes on counting.
                    "文法エラー",
                    "\nHero.kelvo does not compile: the game goes on with the code it had\n",
                    "\ntick 2\n",
                    "\nHero.kelvo saved: the page starts again\n",
                    "\nhero 3\n",
                    "\nsheet.png saved: the page starts again\n",
                    "\nhero 3\n",
                });
  // Version 4 failed to compile, so none of its code ever ran.
  EXPECT_EQ(run.out.find("hero 4"), std::string::npos);
}

TEST_F(Watch, AClassSourcePlayedAloneStartsAgainToo) {
  dir.Write("solo.input", "5 copy Hero2.kelvo game/Hero.kelvo\n");
  // A class source given in place of a page is watched as well; its copy at pass 5 must restart it
  // within the 10 passes.
  const TKelvoRun run =
      RunKelvo({"--headless", "--watch", "--frames", "10", "--input", dir.HostPath("solo.input"),
                "--log", "-", dir.HostPath("game/Hero.kelvo")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ExpectInOrder(run.out,
                {"\nhero 1\n", "\nHero.kelvo saved: the page starts again\n", "\nhero 2\n"});
  EXPECT_EQ(run.err, "");
}

// The checker's warnings (--check, as a window always does): listed once the page has played its
// first pass, not again when another page of the game loads, and again after a reload on save.
TEST_F(Watch, TheChecksAreListedOnceAPageStartsAndAgainAfterAReload) {
  dir.Write("game\\Hero.kelvo",
            "extends classes.game.Char;\nprint(\"hero\");\nn = 0;\nwhile (1) {\n  n += 1;\n"
            "  if (n == 5) {\n    pg = new Page();\n    pg.open(\"other.cmml\");\n  }\n"
            "  if (n < 0) print(nme);\n"
            "  update();\n}\n");
  dir.Write("game\\other.cmml",
            "<resourcelist name=\"usr\"><resourcelist name=\"classes\">"
            "<class name=\"Hero\" src=\"Hero.kelvo\"/></resourcelist></resourcelist>\n");
  // The touch comes at pass 20, after other.cmml has loaded at pass 5.
  dir.Write("touch.input", "20 touch game/Hero.kelvo\n");
  const std::string warning =
      "\nHero.kelvo:10:20: warning: member nme is read but never assigned in Hero";
  // Without --check the same run must print no warnings at all.
  for (const bool check : {true, false}) {
    std::vector<std::string> args = {"--headless", "--watch", "--frames",
                                     "30",         "--input", dir.HostPath("touch.input"),
                                     "--log",      "-"};
    if (check) args.push_back("--check");
    args.push_back(dir.HostPath("game/page.cmml"));
    const TKelvoRun run = RunKelvo(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    if (!check) {
      EXPECT_EQ(run.out.find("warning:"), std::string::npos) << run.out;
      continue;
    }
    ExpectInOrder(run.out, {"\nhero\n", warning, "\nLoading Page other.cmml\n",
                            "\nHero.kelvo saved: the page starts again\n", warning});
    size_t count = 0;
    for (size_t at = run.out.find(warning); at != std::string::npos;
         at = run.out.find(warning, at + 1))
      ++count;
    // Exactly two: one when the first page starts and one after the reload, none when other.cmml
    // loads.
    EXPECT_EQ(count, 2u) << run.out;
  }
}

TEST_F(Watch, WithoutWatchAHeadlessRunKeepsItsCode) {
  // The same saves without --watch: the log must show version 1 only, with no reload message.
  const TKelvoRun run = Play({});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("\nhero 1\n"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("saved"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("hero 2"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace kelvo::testing
