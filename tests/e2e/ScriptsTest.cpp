// Script tests: every tests/scripts/**/NAME.kelvo runs through the built `kelvo eval`, and its
// standard output must be exactly NAME.out. The sources are kept in UTF-8 for reading; they
// are written as the Shift-JIS files the player reads before they run.
//
// Directives, as comment lines anywhere in the source:
//   // exit: N        the exit status expected (default 0)
//   // stderr: TEXT   a text standard error must contain (one line each; without any,
//                    standard error must be empty)
// Whatever a script does, the program ends by itself with that status and (in the sanitizer
// build) without a report of a memory fault, undefined behaviour or a leak, teardown included:
// tests/scripts/hostile/ holds scripts that try hard to break it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/RunKelvo.h"
#include "platform/ShiftJis.h"
#include "support/ScratchDir.h"

namespace kelvo::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kScriptsDir = fs::path(KELVO_SOURCE_DIR) / "tests" / "scripts";

struct TScriptExpectation {
  int exitCode = 0;
  std::vector<std::string> errTexts;
};

TScriptExpectation ReadDirectives(const std::string& source) {
  TScriptExpectation expect;
  std::istringstream lines(source);
  std::string line;
  const std::string exitTag = "// exit:", errTag = "// stderr:";
  auto rest = [](const std::string& l, size_t at) {
    const size_t start = l.find_first_not_of(' ', at);
    return start == std::string::npos ? std::string() : l.substr(start);
  };
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (const size_t at = line.find(exitTag); at != std::string::npos)
      expect.exitCode = std::stoi(rest(line, at + exitTag.size()));
    else if (const size_t at2 = line.find(errTag); at2 != std::string::npos)
      expect.errTexts.push_back(rest(line, at2 + errTag.size()));
  }
  return expect;
}

// The scripts' paths below tests/scripts, sorted, for the test names. The game folders of
// tests/scripts/hostile_games hold classes of pages, not scripts: HostileGamesTest runs them.
std::vector<std::string> ScriptNames() {
  std::vector<std::string> names;
  if (!fs::exists(kScriptsDir)) return names;
  for (auto it = fs::recursive_directory_iterator(kScriptsDir);
       it != fs::recursive_directory_iterator(); ++it) {
    if (it->is_directory() && it->path().filename() == "hostile_games") {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && it->path().extension() == ".kelvo")
      names.push_back(fs::relative(it->path(), kScriptsDir).generic_string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

const char* const kSanitizerReports[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                         "runtime error:"};

class ScriptsTest : public ::testing::TestWithParam<std::string> {};

TEST_P(ScriptsTest, PrintsItsExpectedOutput) {
  const fs::path source = kScriptsDir / GetParam();
  fs::path expectedOut = source;
  expectedOut.replace_extension(".out");
  const std::string text = ReadWholeFile(source.string());
  ASSERT_TRUE(fs::exists(expectedOut)) << "no " << expectedOut << " beside the script";
  const TScriptExpectation expect = ReadDirectives(text);

  // The file keeps its own name, so messages naming it read as they would for an author.
  ScratchDir runDir;
  runDir.Write(source.filename().string(), Utf8ToSjis(text));
  const TKelvoRun r = RunKelvo({"eval", runDir.HostPath(source.filename().string())});
  EXPECT_EQ(r.exitCode, expect.exitCode) << r.err;
  EXPECT_EQ(r.out, ReadWholeFile(expectedOut.string()));
  if (expect.errTexts.empty()) {
    EXPECT_EQ(r.err, "");
  }
  for (const char* report : kSanitizerReports)
    EXPECT_EQ(r.err.find(report), std::string::npos) << r.err;
  for (const std::string& part : expect.errTexts)
    EXPECT_NE(r.err.find(part), std::string::npos) << "stderr lacks: " << part << "\n" << r.err;
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param.substr(0, info.param.size() - std::string(".kelvo").size());
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptsTest, ::testing::ValuesIn(ScriptNames()), TestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(ScriptsTest);

}  // namespace
}  // namespace kelvo::testing
