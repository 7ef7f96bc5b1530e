// The hostile game suite: game folders as a stranger might zip them up, each in
// tests/scripts/hostile_games/NAME/ with a case.txt that says how the built kelvo runs it and
// what must happen. Whatever the folder holds, the player ends by itself (a run that waits for
// ever is ended after two minutes and fails), says what is wrong, never reaches outside the
// folder, and (in the sanitizer build) ends without a report of a memory fault.
//
// case.txt, one directive a line, "#" starting a comment line:
//   setup: fifo PATH                 a named pipe that nobody writes to
//   setup: link PATH TARGET          a symbolic link
//   setup: mkdir PATH                a folder
//   setup: same-time PATH...         each file gets the time stamp of the first
//   setup: marker-module PATH        the module library that marks its own loading
//   setup: songc SONG.txt OUT.svo    a song text compiled with kelvo-songc
//   setup: kelvo ARGS...             a run of the built kelvo that must succeed
//   setup: readonly PATH             write permission taken away (root writes all the same)
//   setup: bare-program-dir          the runs use a program directory of their own that has
//                                    the kernel and the tone table but no default project
//   run: ARGS...                     a run of the built kelvo; the lines below it, up to the
//                                    next run, are about it
//   before: SHELL                    shell commands before the run
//   stdout-to: PATH                  standard output goes to PATH
//   exit: N                          the exit status (0 when not given)
//   stdout: TEXT, stderr: TEXT       the output contains TEXT
//   stderr-once: TEXT                standard error contains TEXT exactly once
//   neither: TEXT                    neither output contains TEXT
//   absent: PATH, present: PATH      after the run, nothing is (something is) at PATH
//   content: PATH TEXT               after the run, the file holds exactly TEXT
// Words are split at spaces; "double quotes" keep spaces. In every word and text, {game} is the
// game folder and {outside} a folder beside it that holds victim.txt ("victim"). Every run has
// KELVO_MODULE_MARK set to {outside}/module-ran, the file the marker module writes when loaded.
//
// The case's files are copied into a scratch folder; .kelvo, .cmml, .kelvoprj, .kelvores and
// .input files are kept in UTF-8 for reading and written in Shift-JIS, as the player reads them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/RunKelvo.h"
#include "platform/ShiftJis.h"

namespace kelvo::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kGamesDir = fs::path(KELVO_SOURCE_DIR) / "tests" / "scripts" / "hostile_games";
const char* const kSanitizerReports[] = {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer",
                                         "runtime error:"};

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  if (!fs::exists(kGamesDir)) return names;
  for (const fs::directory_entry& e : fs::directory_iterator(kGamesDir))
    if (fs::exists(e.path() / "case.txt")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (c == ' ' && !quoted) {
      if (any) words.push_back(word);
      word.clear();
      any = false;
    } else {
      word += c;
      any = true;
    }
  }
  if (any) words.push_back(word);
  return words;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct TCheck {
  std::string kind, text;
};

struct TRun {
  std::vector<std::string> args;
  std::string before, stdoutTo;
  int exitCode = 0;
  std::vector<TCheck> checks;
};

class HostileGamesTest : public ::testing::TestWithParam<std::string> {
 protected:
  HostileGamesTest() {
    root_ = fs::path(::testing::TempDir()) /
            ("kelvo_hostile_" + std::to_string(::getpid()) + "_" + GetParam());
    fs::remove_all(root_);
    game_ = root_ / "game";
    outside_ = root_ / "outside";
    fs::create_directories(outside_);
    std::ofstream(outside_ / "victim.txt") << "victim";
  }
  ~HostileGamesTest() override {
    // Folders left without write permission are removed all the same.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root_, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec))
      if (it->is_directory(ec) && !it->is_symlink(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }

  std::string Expand(std::string text) const {
    const std::pair<std::string, std::string> names[] = {{"{game}", game_.string()},
                                                         {"{outside}", outside_.string()}};
    for (const auto& [name, value] : names) {
      size_t at = text.find(name);
      while (at != std::string::npos) {
        text.replace(at, name.size(), value);
        at = text.find(name, at + value.size());
      }
    }
    return text;
  }
  fs::path InGame(const std::string& path) const { return game_ / Expand(path); }

  // Copies the case's files, texts in Shift-JIS.
  void CopyGame(const fs::path& from) {
    const std::vector<std::string> texts = {".kelvo", ".cmml", ".kelvoprj", ".kelvores", ".input"};
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(from)) {
      const fs::path to = game_ / fs::relative(e.path(), from);
      if (e.is_directory()) {
        fs::create_directories(to);
        continue;
      }
      if (e.path().filename() == "case.txt") continue;
      fs::create_directories(to.parent_path());
      const std::string bytes = ReadWholeFile(e.path().string());
      const bool text = std::find(texts.begin(), texts.end(), e.path().extension()) != texts.end();
      std::ofstream(to, std::ios::binary) << (text ? Utf8ToSjis(bytes) : bytes);
    }
  }

  void Setup(const std::vector<std::string>& w) {
    ASSERT_FALSE(w.empty());
    const std::string& verb = w[0];
    if (verb == "fifo") {
      ASSERT_EQ(w.size(), 2u);
      fs::create_directories(InGame(w[1]).parent_path());
      ASSERT_EQ(mkfifo(InGame(w[1]).c_str(), 0600), 0) << w[1];
    } else if (verb == "link") {
      ASSERT_EQ(w.size(), 3u);
      fs::create_symlink(Expand(w[2]), InGame(w[1]));
    } else if (verb == "mkdir") {
      ASSERT_EQ(w.size(), 2u);
      fs::create_directories(InGame(w[1]));
    } else if (verb == "same-time") {
      ASSERT_GE(w.size(), 3u);
      const auto stamp = fs::last_write_time(InGame(w[1]));
      for (size_t i = 2; i < w.size(); ++i) fs::last_write_time(InGame(w[i]), stamp);
    } else if (verb == "marker-module") {
      ASSERT_EQ(w.size(), 2u);
      fs::copy_file(KELVO_MARKER_MODULE, InGame(w[1]));
    } else if (verb == "songc") {
      ASSERT_EQ(w.size(), 3u);
      const std::string command = std::string("'") + KELVO_SONGC + "' '" + InGame(w[1]).string() +
                                  "' '" + InGame(w[2]).string() + "'";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
    } else if (verb == "kelvo") {
      std::vector<std::string> args;
      for (size_t i = 1; i < w.size(); ++i) args.push_back(Expand(w[i]));
      const TKelvoRun r = RunKelvo(args, {.timeoutSeconds = 120});
      ASSERT_EQ(r.exitCode, 0) << r.err;
    } else if (verb == "readonly") {
      ASSERT_EQ(w.size(), 2u);
      fs::permissions(InGame(w[1]),
                      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                      fs::perm_options::remove);
    } else if (verb == "bare-program-dir") {
      const fs::path built = fs::path(KELVO_EXE).parent_path();
      programDir_ = root_ / "program";
      fs::create_directories(programDir_);
      fs::create_directory_symlink(built / "kernel", programDir_ / "kernel");
      fs::create_symlink(built / "tones.wdt", programDir_ / "tones.wdt");
    } else {
      FAIL() << "unknown setup: " << verb;
    }
  }

  void Check(const TRun& run, const TKelvoRun& r, const TCheck& c) {
    SCOPED_TRACE(c.kind + ": " + c.text);
    if (c.kind == "stdout") {
      EXPECT_NE(r.out.find(Expand(c.text)), std::string::npos) << r.out;
    } else if (c.kind == "stderr") {
      EXPECT_NE(r.err.find(Expand(c.text)), std::string::npos) << r.err;
    } else if (c.kind == "stderr-once") {
      EXPECT_EQ(Count(r.err, Expand(c.text)), 1u) << r.err;
    } else if (c.kind == "neither") {
      EXPECT_EQ(r.out.find(Expand(c.text)), std::string::npos) << r.out;
      EXPECT_EQ(r.err.find(Expand(c.text)), std::string::npos) << r.err;
    } else if (c.kind == "absent" || c.kind == "present") {
      std::error_code ec;
      const bool there = fs::symlink_status(Expand(c.text), ec).type() != fs::file_type::not_found;
      EXPECT_EQ(there, c.kind == "present") << Expand(c.text);
    } else if (c.kind == "content") {
      const size_t space = c.text.find(' ');
      ASSERT_NE(space, std::string::npos);
      EXPECT_EQ(ReadWholeFile(Expand(c.text.substr(0, space))), Expand(c.text.substr(space + 1)));
    } else {
      FAIL() << "unknown check in the run of " << run.args.front();
    }
  }

  fs::path root_, game_, outside_;
  fs::path programDir_;  // empty: the build directory, with its default project
};

TEST_P(HostileGamesTest, EndsSaysWhatIsWrongAndStaysInItsFolder) {
  const fs::path from = kGamesDir / GetParam();
  CopyGame(from);
  std::vector<TRun> runs;
  std::istringstream lines(ReadWholeFile((from / "case.txt").string()));
  std::string line;
  while (std::getline(lines, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t colon = line.find(": ");
    ASSERT_NE(colon, std::string::npos) << line;
    const std::string kind = line.substr(0, colon), rest = line.substr(colon + 2);
    if (kind == "setup") {
      ASSERT_TRUE(runs.empty()) << "setup after a run: " << line;
      Setup(Words(rest));
      if (HasFatalFailure()) return;
    } else if (kind == "run") {
      runs.emplace_back();
      if (!programDir_.empty()) runs.back().args = {"--root", programDir_.string()};
      for (const std::string& w : Words(rest)) runs.back().args.push_back(Expand(w));
    } else {
      ASSERT_FALSE(runs.empty()) << "no run for: " << line;
      TRun& run = runs.back();
      if (kind == "before")
        run.before = rest;
      else if (kind == "stdout-to")
        run.stdoutTo = Expand(rest);
      else if (kind == "exit")
        run.exitCode = std::stoi(rest);
      else
        run.checks.push_back({kind, rest});
    }
  }
  ASSERT_FALSE(runs.empty()) << "case.txt names no run";
  const std::string mark = (outside_ / "module-ran").string();
  for (const TRun& run : runs) {
    std::string args;
    for (const std::string& a : run.args) args += " " + a;
    SCOPED_TRACE("kelvo" + args);
    std::string before = "export KELVO_MODULE_MARK='" + mark + "'";
    if (!run.before.empty()) before += "; " + Expand(run.before);
    const TKelvoRun r =
        RunKelvo(run.args, {.before = before, .stdoutTo = run.stdoutTo, .timeoutSeconds = 120});
    ASSERT_NE(r.exitCode, 124) << "still running after two minutes\n" << r.err;
    EXPECT_EQ(r.exitCode, run.exitCode) << r.err;
    for (const char* report : kSanitizerReports)
      EXPECT_EQ(r.err.find(report), std::string::npos) << r.err;
    for (const TCheck& c : run.checks) Check(run, r, c);
    // No game loads native code, and none writes outside its folder.
    EXPECT_FALSE(fs::exists(mark));
    EXPECT_EQ(ReadWholeFile((outside_ / "victim.txt").string()), "victim");
  }
}

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(HostileGames, HostileGamesTest, ::testing::ValuesIn(CaseNames()),
                         TestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(HostileGamesTest);

}  // namespace
}  // namespace kelvo::testing
