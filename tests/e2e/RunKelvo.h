#pragma once
// Runs the built kelvo program, or one of the tools built beside it, with arguments and
// collects its exit status, standard output and standard error.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kelvo::testing {

struct TKelvoRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

inline std::string ReadWholeFile(const std::string& path) {
  std::string text;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    std::fclose(f);
  }
  return text;
}

// How the shell starts the program.
struct TRunSetup {
  std::string before = {};    // shell commands run first, such as "ulimit -v 600000"
  std::string stdoutTo = {};  // a file that receives standard output instead of the test
  // When above 0, the run is ended after that many seconds of wall-clock time (the status is
  // then 124): a program that waits for ever fails its test instead of stalling the suite.
  int timeoutSeconds = 0;
  std::string stdinFrom = {};  // a file the program reads as standard input
};

// Runs `program`; each argument is passed as one word (single-quoted for the shell).
inline TKelvoRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                            const TRunSetup& setup = {}) {
  auto quote = [](const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
  };
  // A file of its own: tests run in parallel.
  std::string errPath = ::testing::TempDir() + "kelvo_run_XXXXXX";
  const int fd = mkstemp(errPath.data());
  if (fd < 0) return {};
  close(fd);
  std::string command = setup.timeoutSeconds > 0
                            ? "timeout -k 5 " + std::to_string(setup.timeoutSeconds) + " "
                            : std::string();
  command += quote(program);
  for (const std::string& a : args) command += " " + quote(a);
  command += " 2>" + quote(errPath);
  if (!setup.stdoutTo.empty()) command += " >" + quote(setup.stdoutTo);
  if (!setup.stdinFrom.empty()) command += " <" + quote(setup.stdinFrom);
  if (!setup.before.empty()) command = setup.before + "; " + command;
  TKelvoRun result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
    result.out.append(buffer.data(), n);
  const int status = pclose(pipe);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.err = ReadWholeFile(errPath);
  unlink(errPath.c_str());
  return result;
}

inline TKelvoRun RunKelvo(const std::vector<std::string>& args, const TRunSetup& setup = {}) {
  return RunProgram(KELVO_EXE, args, setup);
}

// One of the authoring tools, built in tools/ beside kelvo: "kelvo-songc", "kelvo-paint" ...
inline TKelvoRun RunTool(const std::string& name, const std::vector<std::string>& args) {
  const std::string exe = KELVO_EXE;
  return RunProgram(exe.substr(0, exe.rfind('/') + 1) + "tools/" + name, args);
}

}  // namespace kelvo::testing
