// kelvo debug: a headless play run driven by debugger commands on standard input; and
// --profile, the analyzer's table written when a play run ends.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/RunKelvo.h"
#include "support/ScratchDir.h"

namespace kelvo::testing {
namespace {

const std::string kFixtures = std::string(KELVO_FIXTURES) + "/debug/";

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// An expected line: the text as it stands, where "<n>" is any number (handles, counters and
// times that depend on the kernel or the machine).
bool Matches(const std::string& expected, const std::string& actual) {
  std::string pattern;
  auto literal = [&pattern](const std::string& text) {
    for (char c : text) {
      if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
      pattern += c;
    }
  };
  size_t start = 0;
  for (size_t at; (at = expected.find("<n>", start)) != std::string::npos; start = at + 3) {
    literal(expected.substr(start, at - start));
    pattern += "-?[0-9]+(\\.[0-9]+)?";
  }
  literal(expected.substr(start));
  return std::regex_match(actual, std::regex(pattern));
}

TEST(DebugCommandTest, AScriptedSessionPrintsWhatTheWindowShows) {
  const TKelvoRun run =
      RunKelvo({"debug", kFixtures + "Counter.kelvo"}, {.stdinFrom = kFixtures + "session.txt"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::vector<std::string> expected = LinesOf(ReadWholeFile(kFixtures + "session.out"));
  const std::vector<std::string> actual = LinesOf(run.out);
  for (size_t i = 0; i < expected.size() && i < actual.size(); ++i)
    EXPECT_TRUE(Matches(expected[i], actual[i]))
        << "line " << i + 1 << "\n  expected: " << expected[i] << "\n  actual:   " << actual[i];
  EXPECT_EQ(actual.size(), expected.size()) << run.out;
}

TEST(DebugCommandTest, TheEndOfTheInputDuringAStopEndsTheSession) {
  ScratchDir dir;
  dir.Write("c.txt", "frames 10\nstack\n");
  const TKelvoRun run =
      RunKelvo({"debug", kFixtures + "Counter.kelvo"}, {.stdinFrom = dir.HostPath("c.txt")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = LinesOf(run.out);
  ASSERT_GE(lines.size(), 3u) << run.out;
  EXPECT_EQ(lines[0], "停止中");
  EXPECT_EQ(lines.back().rfind("proc.sp = ", 0), 0u);
}

TEST(DebugCommandTest, TheProfileComesInEachOrderWithTheWholeMeasurementIncluded) {
  ScratchDir dir;
  dir.Write("c.txt", "frames 3\nprofile total\nprofile average\nprofile passes\nquit\n");
  const TKelvoRun run =
      RunKelvo({"debug", kFixtures + "Counter.kelvo"}, {.stdinFrom = dir.HostPath("c.txt")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The three tables after the frames' two lines, each under its titles; the column of its
  // order never grows from one row to the next.
  std::vector<std::vector<double>> column;
  for (const std::string& line : LinesOf(run.out)) {
    if (line.rfind("No.\t", 0) == 0) {
      column.emplace_back();
      continue;
    }
    if (column.empty()) continue;
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, '\t');) cells.push_back(cell);
    ASSERT_EQ(cells.size(), 6u) << line;
    const size_t key[] = {2, 4, 1};  // total, average, passes
    column.back().push_back(std::stod(cells[key[column.size() - 1]]));
  }
  ASSERT_EQ(column.size(), 3u) << run.out;
  for (const std::vector<double>& values : column) {
    EXPECT_GE(values.size(), 8u);  // slot 0, the tick's phases, the page's snippet
    for (size_t i = 1; i < values.size(); ++i) EXPECT_GE(values[i - 1], values[i]) << run.out;
  }
}

TEST(DebugCommandTest, DebugTakesAPageToPlay) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"debug", "eval", kFixtures + "Counter.kelvo"},
        std::vector<std::string>{"debug", "notes.txt"}}) {
    const TKelvoRun run = RunKelvo(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.err.find("debug plays a page"), std::string::npos) << run.err;
  }
}

// slot → its row of the table, the header checked.
std::map<int, std::vector<std::string>> ProfileRows(const std::string& table) {
  std::map<int, std::vector<std::string>> rows;
  const std::vector<std::string> lines = LinesOf(table);
  EXPECT_FALSE(lines.empty());
  if (lines.empty()) return rows;
  EXPECT_EQ(lines[0], "slot\tpasses\ttotal_ms\tpercent\taverage_ms\ttotal_us");
  int previous = -1;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::vector<std::string> cells;
    std::istringstream in(lines[i]);
    for (std::string cell; std::getline(in, cell, '\t');) cells.push_back(cell);
    EXPECT_EQ(cells.size(), 6u) << lines[i];
    if (cells.size() != 6) continue;
    const int slot = std::stoi(cells[0]);
    EXPECT_GT(slot, previous) << "slots ascending";
    EXPECT_GT(std::stoi(cells[1]), 0) << "only slots with passes";
    previous = slot;
    rows[slot] = cells;
  }
  return rows;
}

TEST(DebugCommandTest, AProfiledRunOfTheBundledGameListsEverySlotItPassesThrough) {
  ScratchDir dir;
  const std::string table = dir.HostPath("profile.tsv");
  const TKelvoRun run = RunKelvo({"--headless", "--frames", "30", "--profile", table});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::map<int, std::vector<std::string>> rows = ProfileRows(ReadWholeFile(table));
  // The start (markup built from files, the page loaded, its generators evaluated), then 30
  // frames of steps, drawing and presenting. Lexing and parsing (10) happen only for a source
  // without a current class file, which earlier runs of the game may have written.
  for (int slot : {0, 45, 46, 47, 48, 49, 50, 60, 61, 62, 63, 65, 66, 70, 72})
    EXPECT_TRUE(rows.count(slot)) << "slot " << slot;
  for (int slot : {45, 46, 47}) EXPECT_EQ(rows.at(slot)[1], "30");
  EXPECT_EQ(rows.at(0)[1], "1");
  EXPECT_EQ(rows.at(65)[1], "1");
  // The whole measurement holds every phase, in milliseconds and in microseconds.
  const double whole = std::stod(rows.at(0)[5]);
  for (const auto& [slot, cells] : rows) {
    EXPECT_LE(std::stod(cells[5]), whole) << slot;
    EXPECT_LE(std::stod(cells[2]), std::stod(rows.at(0)[2])) << slot;
  }
  EXPECT_GT(whole, 0);

  // A class source no run has compiled before is lexed and parsed.
  dir.Write("Fresh.kelvo", "extends Object;\nx = 1;\n");
  const std::string fresh = dir.HostPath("fresh.tsv");
  const TKelvoRun compiled =
      RunKelvo({"--headless", "--frames", "2", "--profile", fresh, dir.HostPath("Fresh.kelvo")});
  ASSERT_EQ(compiled.exitCode, 0) << compiled.err;
  const std::map<int, std::vector<std::string>> freshRows = ProfileRows(ReadWholeFile(fresh));
  EXPECT_TRUE(freshRows.count(10)) << "slot 10";
}

TEST(DebugCommandTest, APageOfAnotherProjectClearsTheValuesOfTheFirst) {
  ScratchDir dir;
  dir.Write("game/page.cmml",
            "<resourcelist name=\"usr\">\r\n <resourcelist name=\"classes\">\r\n"
            " </resourcelist>\r\n</resourcelist>\r\n");
  const std::string table = dir.HostPath("profile.tsv");
  const TKelvoRun run =
      RunKelvo({"--headless", "--frames", "2", "--profile", table, dir.HostPath("game/page.cmml")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::map<int, std::vector<std::string>> rows = ProfileRows(ReadWholeFile(table));
  ASSERT_TRUE(rows.count(1)) << ReadWholeFile(table);
  EXPECT_EQ(rows.at(1)[1], "1");
}

TEST(DebugCommandTest, AProfileThatCannotBeWrittenFailsTheRun) {
  const TKelvoRun run =
      RunKelvo({"--headless", "--frames", "1", "--profile", "/nonexistent/dir/profile.tsv"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("cannot write /nonexistent/dir/profile.tsv"), std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace kelvo::testing
