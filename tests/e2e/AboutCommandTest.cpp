// kelvo about [PAGE.cmml | PROJECT.kelvoprj]: the About window's fields as lines.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "e2e/RunKelvo.h"
#include "support/ScratchDir.h"

namespace kelvo::testing {
namespace {

// Splits on '\n' with getline, so a trailing newline adds no empty last line, and a '\r' before a
// newline stays in the line. For example, "a\nb\n" gives {"a", "b"}.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The value after "LABEL: " in the lines, or "(none)".
std::string Field(const std::vector<std::string>& lines, const std::string& label) {
  // rfind(label, 0) == 0 matches only a line that starts with the label, and the first such line
  // wins. For example, the line "アプリケーションID: X" gives "X".
  for (const std::string& line : lines)
    if (line.rfind(label, 0) == 0) return line.substr(label.size());
  return "(none)";
}

// Each test gets a fresh ScratchDir holding a project that lists one page and its params, with
// that page beside it.
class AboutCommandTest : public ::testing::Test {
 protected:
  AboutCommandTest() {
    dir.Write("game/default.kelvoprj",
              "<resourcelist name=\"project\">\n <resourcelist name=\"pages\">\n"
              "  <page name=\"$page_a\" src=\"a.cmml\"/>\n </resourcelist>\n"
              " <resourcelist name=\"params\">\n"
              "  <param name=\"title\" value=\"\x89\x46\x92\x88\"/>\n"  // 宇宙 in Shift-JIS
              "  <param name=\"version\" value=\"2.0\"/>\n"
              "  <param name=\"author\" value=\"someone\"/>\n"
              "  <param name=\"web\" value=\"https://example.com/\"/>\n"
              " </resourcelist>\n</resourcelist>\n");
    // The later app-ID test changes this page's text by one byte.
    dir.Write("game/a.cmml", "<resourcelist name=\"usr\">\n</resourcelist>\n");
  }
  ScratchDir dir;
};

TEST_F(AboutCommandTest, PrintsTheFieldsOfTheAboutWindow) {
  const TKelvoRun run = RunKelvo({"about", dir.HostPath("game/default.kelvoprj")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  // Nine lines: six project fields, two IDs whose values vary from run to run, and the system
  // version line.
  ASSERT_EQ(lines.size(), 9u) << run.out;
  EXPECT_EQ(lines[0], "タイトル: 宇宙");
  EXPECT_EQ(lines[1], "バージョン: 2.0");
  EXPECT_EQ(lines[2], "製作者名: someone");
  // The project has no mail or distribution param, so these fields print only their label.
  EXPECT_EQ(lines[3], "メールアドレス: ");
  EXPECT_EQ(lines[4], "Webページアドレス: https://example.com/");
  EXPECT_EQ(lines[5], "配布条件: ");
  // Only the prefix is checked because the ID's value is not fixed.
  EXPECT_EQ(lines[6].rfind("アプリケーションID: ", 0), 0u);
  EXPECT_EQ(lines[7].rfind("Kelvo-kernel-ID : ", 0), 0u);
  EXPECT_EQ(lines[8], "Kelvo System ver 1.11");
  // A page gives its folder's project: the same fields.
  const TKelvoRun page = RunKelvo({"about", dir.HostPath("game/a.cmml")});
  ASSERT_EQ(page.exitCode, 0) << page.err;
  // Comparing the whole output also requires the page's IDs to equal the project's.
  EXPECT_EQ(page.out, run.out);
}

TEST_F(AboutCommandTest, TheAppIdFollowsTheGamesSourcesAndTheKernelIdStays) {
  // Runs about on the project and returns (app ID, kernel ID). A missing label would show as
  // "(none)".
  auto ids = [&] {
    const TKelvoRun run = RunKelvo({"about", dir.HostPath("game/default.kelvoprj")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    return std::pair{Field(lines, "アプリケーションID: "), Field(lines, "Kelvo-kernel-ID : ")};
  };
  const auto [app, kernel] = ids();
  EXPECT_EQ(ids(), (std::pair{app, kernel}));  // the same every time
  // Adding '\r' before the final newline changes the page's bytes but not its elements, so the app
  // ID must follow the sources' bytes.
  dir.Write("game/a.cmml", "<resourcelist name=\"usr\">\n</resourcelist>\r\n");  // one byte
  const auto [changedApp, sameKernel] = ids();
  EXPECT_NE(changedApp, app);
  EXPECT_EQ(sameKernel, kernel);
}

TEST_F(AboutCommandTest, WithoutAnArgumentTheDefaultProjectAndErrors) {
  const TKelvoRun run = RunKelvo({"about"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // With no argument the program's default project is read.
  EXPECT_EQ(Lines(run.out).at(0), "タイトル: Star Kelvo");
  // A page without a project beside it: empty fields, and nothing written there.
  dir.Write("alone/p.cmml", "<resourcelist name=\"usr\">\n</resourcelist>\n");
  const TKelvoRun alone = RunKelvo({"about", dir.HostPath("alone/p.cmml")});
  ASSERT_EQ(alone.exitCode, 0) << alone.err;
  EXPECT_EQ(Lines(alone.out).at(0), "タイトル: ");
  // about only reads: it must not create a project beside a lone page.
  EXPECT_FALSE(std::filesystem::exists(dir.HostPath("alone/default.kelvoprj")));
  const TKelvoRun missing = RunKelvo({"about", dir.HostPath("none.cmml")});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("no such file"), std::string::npos) << missing.err;
  // Two paths are a usage error (exit 2), while a missing file gives exit 1.
  EXPECT_EQ(RunKelvo({"about", "a", "b"}).exitCode, 2);
}

}  // namespace
}  // namespace kelvo::testing
