// Runs the built kelvo: `kelvo eval FILE` boots the kernel beside the program and runs the
// file; `kelvo dump` of a class that extends a kernel class.
#include <gtest/gtest.h>

#include "e2e/RunKelvo.h"
#include "platform/ShiftJis.h"
#include "support/ScratchDir.h"

namespace kelvo::testing {
namespace {

// Writes the source (given in UTF-8) as the Shift-JIS file the player reads.
std::string WriteSource(const ScratchDir& scratch, const std::string& name,
                        const std::string& text) {
  scratch.Write(name, Utf8ToSjis(text));
  return scratch.HostPath(name);
}

TEST(EvalCommand, OutputExitStatusAndErrorsTellWhatHappened) {
  ScratchDir scratch;
  struct Case {
    const char* name;
    const char* source;
    int exitCode;
    const char* out;
    const char* errHas;  // a part of standard error; "" when it must be empty
  };
  const Case cases[] = {
      {"ok.kelvo",
       "extends Object;\nprint(\"sum \" + (1 + 2));\na = new Array();\na.add(\"x\").add(2);\n"
       "for (v in a) print(v);\nprint(\"表\");\n",
       0, "sum 3\nx\n2\n表\n", ""},
      {"silent.kelvo", "$x = 1;\n", 0, "", ""},
      // Without an extends clause the file runs on classes.lang.Object, whose methods it calls.
      {"plain.kelvo",
       "function twice(n) { return n * 2; }\nprint(\"hi \" + twice(2));\n"
       "print(this is classes.lang.Object);\n",
       0, "hi 4\n1\n", ""},
      {"undefined.kelvo", "extends Object;\nprint(1);\nx = new Nowhere();\n", 1, "",
       "undefined.kelvo:3:18: eval0:Nowhereは定義されていません"},
      {"syntax.kelvo", "extends Object;\nprint(1;\n", 1, "", "syntax.kelvo:2:7: 文法エラー:"},
      {"runtime.kelvo", "extends Object;\nprint(1);\nx = 1 / 0;\nprint(2);\n", 2, "1\n",
       "at eval0.main ("},
      {"nocall.kelvo", "extends Object;\nprint(1 + 1);\nx = 3;\nx.go();\n", 2, "2\n",
       "3はオブジェクトではないため、メソッドgoを呼び出せません"},
  };
  for (const Case& c : cases) {
    const std::string path = WriteSource(scratch, c.name, c.source);
    TKelvoRun r = RunKelvo({"eval", path});
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.name;
    if (*c.errHas == '\0')
      EXPECT_EQ(r.err, "") << c.name;
    else
      EXPECT_NE(r.err.find(c.errHas), std::string::npos) << c.name << "\n" << r.err;
  }
}

TEST(EvalCommand, RunTimeErrorsNameTheFileLineAndColumn) {
  ScratchDir scratch;
  const std::string path =
      WriteSource(scratch, "trace.kelvo",
                  "extends Object;\nfunction f(a) {\n  a.go();\n  return 1;\n}\n"
                  "print(\"before\");\nf(7);\n");
  TKelvoRun r = RunKelvo({"eval", path});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "before\n");
  // The innermost frame stands in f, the outer one at the statement that called it.
  EXPECT_NE(r.err.find("at eval0.f (" + path + ":3:9)"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("at eval0.main (" + path + ":7:5)"), std::string::npos) << r.err;
}

TEST(EvalCommand, CallersAreShownAtTheirCallSites) {
  ScratchDir scratch;
  // f calls g from each kind of statement; its frame shows the token that ends the
  // expression holding the call (its ";" or ")"), on f's own line 6.
  const struct {
    const char* name;
    const char* body;  // line 6 of the program
    const char* at;    // line:column of f's frame
  } cases[] = {
      {"return", "  return g(a);", "6:14"},
      {"if condition", "  if (g(a)) x = 1;", "6:11"},
      {"while condition", "  while (g(a)) x = 1;", "6:14"},
      {"for initialisation", "  for (x = g(a); x; x = 1) y = 1;", "6:16"},
      {"for condition", "  for (x = 0; g(a); x = 1) y = 1;", "6:19"},
      {"for step", "  for (x = 0; x < 1; x = g(a)) y = 1;", "6:30"},
      {"for in collection", "  for (v in g(a)) x = 1;", "6:17"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteSource(
        scratch, "callsite.kelvo",
        std::string("extends Object;\nfunction g(a) {\n  a.go();\n}\nfunction f(a) {\n") + c.body +
            "\n}\nf(7);\n");
    TKelvoRun r = RunKelvo({"eval", path});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("\n  at eval0.g (" + path + ":3:9)\n  at eval0.f (" + path + ":" + c.at +
                         ")\n  at eval0.main (" + path + ":8:5)"),
              std::string::npos)
        << r.err;
  }
}

TEST(EvalCommand, FilesLeftOpenAreWrittenWhenTheRunEnds) {
  // The program's exit leaves the system's memory to the process, but not what the scripts
  // were writing: a writer never closed is flushed and closed as the run ends.
  ScratchDir scratch;
  const std::string path = WriteSource(scratch, "open.kelvo",
                                       "w = new FileWriter(\"left_open.txt\");\n"
                                       "w.writeLn(\"kept\");\nprint(\"done\");\n");
  TKelvoRun r = RunKelvo({"eval", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "done\n");
  EXPECT_EQ(ReadWholeFile(scratch.HostPath("files/left_open.txt")), "kept\r\n");
}

TEST(EvalCommand, AProgramDirectoryWithoutKernelCannotBoot) {
  ScratchDir scratch;
  const std::string path = WriteSource(scratch, "nokernel.kelvo", "$x = 1;\n");
  TKelvoRun r = RunKelvo({"--root", scratch.HostPath("no-such-dir"), "eval", path});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("kelvo eval: the kernel did not boot"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("resource.kelvores"), std::string::npos) << r.err;
}

TEST(EvalCommand, UsageErrors) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"eval"}, {"--root"}, {"--bogus", "eval", "x"}, {"fly"}}) {
    TKelvoRun r = RunKelvo(args);
    EXPECT_EQ(r.exitCode, 2) << args.front();
    EXPECT_NE(r.err.find("Usage"), std::string::npos) << r.err;
  }
}

TEST(DumpCommand, ListsAClassThatExtendsAKernelClass) {
  ScratchDir scratch;
  const std::string path =
      WriteSource(scratch, "Walker.kelvo",
                  "extends classes.game.Char;\nfunction step() { x += 1; }\nstep();\n");
  TKelvoRun r = RunKelvo({"dump", path});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.rfind("main:\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("\nfunction step():\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("AddSubst"), std::string::npos) << r.out;
  // Inherited methods are not listed, only the class's own.
  EXPECT_EQ(r.out.find("function update"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace kelvo::testing
