// Runs every script of tests/scripts/hostile/ through the built `kelvo eval`: scripts that let
// objects escape, free and kill running processes, resurrect objects in destructors, build
// containers that hold themselves, or ask for far too much. Beside NAME.kelvo lie NAME.out,
// exactly what the run prints on standard output, and NAME.exit, its exit status when that is
// not 0. Whatever a script does, the program ends by itself with that status, and (in the
// sanitizer build) without a report of a memory fault, undefined behaviour or a leak,
// teardown included.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/RunKelvo.h"

namespace kelvo::testing {
namespace {

const char* const kSanitizerReports[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                         "runtime error:"};

TEST(HostileScripts, EndCleanlyWithTheirOutputAndExitStatus) {
  const std::filesystem::path dir = std::filesystem::path(KELVO_SOURCE_DIR) / "tests" / "scripts" / "hostile";
  std::vector<std::filesystem::path> scripts;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == ".kelvo") scripts.push_back(entry.path());
  std::sort(scripts.begin(), scripts.end());
  ASSERT_FALSE(scripts.empty()) << dir;
  for (const std::filesystem::path& script : scripts) {
    SCOPED_TRACE(script.filename().string());
    std::filesystem::path out = script;
    std::filesystem::path exit = script;
    ASSERT_TRUE(std::filesystem::exists(out.replace_extension(".out")));
    const std::string status = ReadWholeFile(exit.replace_extension(".exit").string());
    const int expected = status.empty() ? 0 : std::stoi(status);
    const TKelvoRun r = RunKelvo({"eval", script.string()});
    EXPECT_EQ(r.exitCode, expected) << r.err;
    EXPECT_EQ(r.out, ReadWholeFile(out.string()));
    for (const char* report : kSanitizerReports)
      EXPECT_EQ(r.err.find(report), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace kelvo::testing
