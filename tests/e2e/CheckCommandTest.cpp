// kelvo check: each fixture of tests/fixtures/check shows one warning at its place; a clean
// source, the bundled game's pages and a page with its own mistakes.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/RunKelvo.h"
#include "support/ScratchDir.h"

namespace kelvo::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(KELVO_FIXTURES) / "check";

TEST(CheckCommand, EachMistakeIsNamedWhereItIs) {
  const struct {
    const char* file;
    int exitCode;  // 2: the mistake also keeps the source from compiling
    const char* line;
  } cases[] = {
      {"skipped_brackets.kelvo", 2,
       "skipped_brackets.kelvo:5:6: warning: skipped characters '[' ']': the line is read "
       "without them; write a.get(i) for a[i], and a.set(i, v) to store an element"},
      {"skipped_hash.kelvo", 2,
       "skipped_hash.kelvo:2:1: warning: skipped character '#': the line is read without it; "
       "comments begin with //"},
      // The rest of the line, read as code, would name a member `unclosed`: that follows from
      // the quote and is not said again.
      {"unclosed_string.kelvo", 1,
       "unclosed_string.kelvo:2:7: warning: string without its closing quote: the quote is "
       "skipped and the rest of the line is read as code"},
      {"declaration_after_statement.kelvo", 2,
       "declaration_after_statement.kelvo:3:1: warning: declaration after a statement: every "
       "function, native, constructor and destructor comes before the first statement of the "
       "class"},
      {"after_return.kelvo", 1,
       "after_return.kelvo:4:3: warning: statement after return in the same block is never run"},
      {"after_break.kelvo", 1,
       "after_break.kelvo:4:3: warning: statement after break in the same block is never run"},
      {"too_few_arguments.kelvo", 1,
       "too_few_arguments.kelvo:3:7: warning: add takes 2 arguments (a, b) but is given 1"},
      {"too_many_to_kernel.kelvo", 1,
       "too_many_to_kernel.kelvo:2:1: warning: update takes no arguments but is given 1"},
      {"too_many_to_constructor.kelvo", 1,
       "too_many_to_constructor.kelvo:3:9: warning: the constructor of Process takes 2 "
       "arguments (obj, method) but is given 3"},
      {"member_typo.kelvo", 1,
       "member_typo.kelvo:4:7: warning: member scroe is read but never assigned in member_typo, "
       "its parents or its subclasses: it is always null; did you mean score?"},
      {"missing_sound.kelvo", 1,
       "missing_sound.kelvo:2:21: warning: sound nowhere.wav is not there"},
      {"clean.kelvo", 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const TKelvoRun run = RunKelvo({"check", (kFixtures / c.file).string()});
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out << run.err;
    EXPECT_EQ(run.out, c.line ? std::string(c.line) + "\n" : "");
    // Compile errors are the player's own messages, on standard error.
    EXPECT_EQ(run.err.empty(), c.exitCode != 2) << run.err;
  }
}

TEST(CheckCommand, APageIsCheckedWithItsGeneratorsAndFiles) {
  // Walker reads speed, which only the page's generator of its subclass Runner assigns, and
  // pace, which only Runner assigns: neither is a typo. The page names what is not there.
  ScratchDir dir;
  fs::copy(kFixtures / "page", dir.host);
  const TKelvoRun run = RunKelvo({"check", dir.HostPath("page.cmml")});
  EXPECT_EQ(run.exitCode, 2) << run.err;  // Ghost has no source
  EXPECT_EQ(run.out,
            "Runner.kelvo:7:13: warning: page nowhere.cmml is not there "
            "(nowhere.cmmlはありません)\n"
            "page.cmml:3:13: warning: picture images/none.png of $pat_none is not "
            "there\n"
            "page.cmml:8:10: warning: class Ghost: its source Ghost.kelvo is not "
            "there (Ghost.kelvoが見つかりません)\n"
            "page.cmml:12:33: warning: the object $nobody is of class Nobody, which "
            "is not there ($nobodyのクラスNobodyはありません。オブジェクトの作成を中止します)\n");
}

TEST(CheckCommand, TheBundledGameChecksClean) {
  // From the program directory, where the demo finds its song.
  const fs::path bin = fs::path(KELVO_EXE).parent_path();
  for (const char* page :
       {"title.cmml", "game.cmml", "result.cmml", "demo/Demo.kelvo", "hello/Hello.kelvo"}) {
    SCOPED_TRACE(page);
    const TKelvoRun run =
        RunKelvo({"check", (bin / "Usr" / page).string()}, {"cd '" + bin.string() + "'"});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "");
  }
}

TEST(CheckCommand, WhatCannotBeCheckedEndsWithStatusTwo) {
  const TKelvoRun missing = RunKelvo({"check", (kFixtures / "nowhere.cmml").string()});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_NE(missing.err.find("no such page"), std::string::npos) << missing.err;
  const TKelvoRun noFile = RunKelvo({"check"});
  EXPECT_EQ(noFile.exitCode, 2);
  EXPECT_NE(noFile.err.find("Usage: kelvo check PAGE.cmml | FILE.kelvo"), std::string::npos)
      << noFile.err;
}

}  // namespace
}  // namespace kelvo::testing
