// Runs the built kelvo where the machine runs short: sources too large to read, output that
// cannot be written, memory that runs out. Each ends in a clear message and a failing exit
// status, never in an abort or a status of success.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "e2e/RunKelvo.h"
#include "support/ScratchDir.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELVO_HAS_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef KELVO_HAS_ADDRESS_SANITIZER
#define KELVO_HAS_ADDRESS_SANITIZER 0
#endif

namespace kelvo::testing {
namespace {

std::string WriteFile(const ScratchDir& scratch, const std::string& name, const std::string& text) {
  scratch.Write(name, text);
  return scratch.HostPath(name);
}

TEST(CommandLimits, SourcesAboveTheLimitOrNotFilesAreRefused) {
  ScratchDir scratch;
  // A file one byte over the limit (sparse: nothing is written), a device without end and a
  // pipe nobody writes to (which must not keep the command waiting).
  const std::string huge = WriteFile(scratch, "huge.kelvo", "");
  std::filesystem::resize_file(huge, (std::uintmax_t{64} << 20) + 1);
  const std::string pipe = scratch.HostPath("pipe.kelvo");
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const std::string notAFile = ": not a regular file (a pipe, a device or a socket)\n";
  for (const char* command : {"eval", "dump", "tokens"}) {
    const std::pair<std::string, std::string> cases[] = {
        {huge, " is too large: a source file may hold at most 64 MiB\n"},
        {"/dev/zero", notAFile},
        {pipe, notAFile}};
    for (const auto& [path, reason] : cases) {
      SCOPED_TRACE(std::string(command) + " " + path);
      TKelvoRun r = RunKelvo({command, path}, {.timeoutSeconds = 60});
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, std::string("kelvo ") + command + ": " + path + reason);
    }
  }
  std::filesystem::remove(huge);
}

TEST(CommandLimits, OutputThatCannotBeWrittenFailsTheCommand) {
  ScratchDir scratch;
  const std::string path = WriteFile(scratch, "full.kelvo", "extends Object;\nprint(\"lost\");\n");
  for (const char* command : {"eval", "dump", "tokens"}) {
    SCOPED_TRACE(command);
    TKelvoRun r = RunKelvo({command, path}, {.stdoutTo = "/dev/full"});
    EXPECT_NE(r.exitCode, 0);
    EXPECT_EQ(r.err, std::string("kelvo ") + command +
                         ": cannot write the output: No space left on device\n");
  }
  // The same program with somewhere to write succeeds.
  TKelvoRun ok = RunKelvo({"eval", path});
  EXPECT_EQ(ok.exitCode, 0);
  EXPECT_EQ(ok.out, "lost\n");
}

// `kelvo COMMAND FILE | head -1`: the reader goes away after the first line. The command
// stops at its next write, quietly and with status 0, also when the printing runs in a
// process that another one keeps starting. Answers what head printed and sets the status and
// standard error of kelvo.
std::string FirstLineOf(const char* command, const std::string& path, int& status,
                        std::string& err) {
  const std::string errPath = ::testing::TempDir() + "closed_pipe_err";
  // bash tells the status of the first program of the pipe; timeout ends a run that would
  // never stop on its own.
  const std::string line =
      "bash -c 'timeout 60 \"$0\" \"$1\" \"$2\" 2>\"$3\" | head -1; "
      "exit ${PIPESTATUS[0]}' '" KELVO_EXE "' " +
      std::string(command) + " '" + path + "' '" + errPath + "'";
  FILE* pipe = popen(line.c_str(), "r");
  std::string out;
  char buffer[256];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int code = pclose(pipe);
  status = WIFEXITED(code) ? WEXITSTATUS(code) : -1;
  err = ReadWholeFile(errPath);
  std::filesystem::remove(errPath);
  return out;
}

TEST(CommandLimits, AClosedOutputEndsTheRunQuietly) {
  ScratchDir scratch;
  struct Case {
    const char* name;
    const char* command;
    std::string source;
    const char* firstLine;
  };
  const Case cases[] = {
      {"printing forever", "eval", "extends Object;\nwhile (1) print(\"line\");\n", "line\n"},
      {"printing in a process started again and again", "eval",
       "extends Object;\nfunction loop() { while (1) print(\"inner\"); }\n"
       "p = new classes.lang.Process(this, \"loop\");\nwhile (1) p.exec();\n",
       "inner\n"},
      {"a long listing", "dump",
       "extends Object;\n" +
           [] {
             std::string body;
             for (int i = 0; i < 20000; ++i) body += "print(1);\n";
             return body;
           }(),
       "main:\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteFile(scratch, "closed_pipe.kelvo", c.source);
    int status = -1;
    std::string err;
    EXPECT_EQ(FirstLineOf(c.command, path, status, err), c.firstLine);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(err, "");
  }
}

TEST(CommandLimits, MemoryThatRunsOutIsAClearRunTimeError) {
  ScratchDir scratch;
#if defined(__SANITIZE_ADDRESS__) || KELVO_HAS_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer needs more address space than the limit leaves";
#endif
  // Doubling a string until no allocation can hold it: with the address space limited, this
  // fails at a few hundred megabytes.
  const std::string path =
      WriteFile(scratch, "grow.kelvo",
                "extends Object;\nprint(\"start\");\ns = \"0123456789abcdef\";\ni = 0;\n"
                "while (i < 40) { s = s + s; i = i + 1; }\nprint(\"never\");\n");
  TKelvoRun r = RunKelvo({"eval", path}, {.before = "ulimit -v 600000"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "start\n");
  EXPECT_EQ(r.err.rfind("Out of memory\n  at eval0.main (" + path + ":5:", 0), 0u) << r.err;
}

TEST(CommandLimits, MemoryThatRunsOutOutsideAProcessEndsTheCommandWithOutOfMemory) {
  ScratchDir scratch;
#if defined(__SANITIZE_ADDRESS__) || KELVO_HAS_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer needs more address space than the limit leaves";
#endif
  // Half a million statements do not fit in the tokens and the tree with the address space
  // limited: the allocation fails in the compiler, outside any process, and ends the command.
  std::string source = "extends Object;\n";
  for (int i = 0; i < 500000; ++i) source += "print(1);\n";
  const std::string path = WriteFile(scratch, "huge.kelvo", source);
  TKelvoRun r = RunKelvo({"dump", path}, {.before = "ulimit -v 150000"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "kelvo dump: Out of memory\n");
}

}  // namespace
}  // namespace kelvo::testing
