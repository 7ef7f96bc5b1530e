// Runs the built kelvo on fixtures: `kelvo tokens FILE`.
#include <gtest/gtest.h>

#include "e2e/RunKelvo.h"

namespace kelvo::testing {
namespace {

// Each token is one line of its kind's name, a tab and its text in UTF-8; the comment's line break
// is printed as a backslash and n, so every token stays on one line.
TEST(TokensCommand, PrintsNameTabAndUtf8TextPerToken) {
  TKelvoRun r = RunKelvo({"tokens", KELVO_FIXTURES "/tokens/sample.kelvo"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out,
            "SYMBOL\tx\n=\t=\nSYMBOL\ta\nNUM\t1\n;\t;\n"
            "COMM\t/* two\\nlines */\n"
            "SYMBOL\ts\n=\t=\nSTRING\t\"表\"\n;\t;\n");
  EXPECT_EQ(r.err, "");
}

// A missing file and a directory are both unreadable: each must end with status 1, print nothing
// on standard output, and name the path on standard error.
TEST(TokensCommand, UnreadableFileIsAnError) {
  for (const std::string& path : {std::string(KELVO_FIXTURES "/tokens/missing.kelvo"),
                                  std::string(KELVO_FIXTURES "/tokens")}) {
    TKelvoRun r = RunKelvo({"tokens", path});
    EXPECT_EQ(r.exitCode, 1) << path;
    EXPECT_EQ(r.out, "") << path;
    EXPECT_NE(r.err.find(path), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace kelvo::testing
