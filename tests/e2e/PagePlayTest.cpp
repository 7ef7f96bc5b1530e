// kelvo [options] [PAGE.cmml], run headless on a two-page project: the placed objects shown,
// a scripted click, a page change asked for by a script, the default project's main page,
// pages created when missing, and the exit status of pages that do not load.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "e2e/RunKelvo.h"
#include "platform/Files.h"
#include "platform/ImageFile.h"
#include "resources/ProjectManager.h"
#include "support/ScratchDir.h"

namespace kelvo::testing {
namespace {

namespace fs = std::filesystem;

// The two-page project copied into a scratch folder (the player writes beside its pages).
class PagePlay : public ::testing::Test {
 protected:
  PagePlay() { fs::copy(fs::path(KELVO_FIXTURES) / "pages", game(), fs::copy_options::recursive); }
  fs::path game() const { return fs::path(dir.host) / "game"; }
  std::string In(const std::string& file) const { return (game() / file).string(); }

  ScratchDir dir;
};

uint32_t PixelAt(const std::string& png, int32_t x, int32_t y) {
  std::unique_ptr<TSurface> frame = LoadImageFile(FromPosixPath(png));
  return frame ? frame->Pixel(x, y) : 0xDEADBEEF;
}

constexpr uint32_t kBackground = 1118481;

TEST_F(PagePlay, APlacedObjectIsShownClickedAndOpensTheNextPage) {
  // Before the click: the first page's square.
  const std::string before = dir.HostPath("before.png");
  TKelvoRun run = RunKelvo(
      {"--headless", "--frames", "3", "--screenshot", before, "--log", "-", In("first.cmml")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("\nfirst page $page_first\n"), std::string::npos) << run.out;
  EXPECT_EQ(PixelAt(before, 110, 60), 0xFF0000u);
  EXPECT_EQ(PixelAt(before, 310, 210), kBackground);

  // The click opens the second page after the pass; the first page's object is gone.
  const std::string after = dir.HostPath("after.png");
  run = RunKelvo({"--headless", "--frames", "8", "--screenshot", after, "--input",
                  In("click.input"), "--log", "-", In("first.cmml")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const size_t clicked = run.out.find("\nclicked 110,60\n");
  const size_t second = run.out.find("\nsecond page $page_second\n");
  ASSERT_NE(clicked, std::string::npos) << run.out;
  ASSERT_NE(second, std::string::npos) << run.out;
  EXPECT_LT(clicked, second);
  EXPECT_NE(run.out.find("Loading Page "), std::string::npos);
  EXPECT_EQ(PixelAt(after, 310, 210), 0x00FF00u);
  EXPECT_EQ(PixelAt(after, 110, 60), kBackground);
}

// A page of another folder belongs to another project: opening it reopens the project, which
// finalizes every object of the page before, the Boot object of the root process included.
TEST_F(PagePlay, APageOfAnotherFolderOpensAndRuns) {
  const std::string page =
      "<resourcelist name=\"usr\">\n <resourcelist name=\"classes\">\n"
      "  <class name=\"Shower\" src=\"Shower.kelvo\"/>\n </resourcelist>\n"
      " <resourcelist name=\"gen\">\n  <generator className=\"Shower\" name=\"$shower\"/>\n"
      " </resourcelist>\n</resourcelist>\n";
  dir.Write("a\\a.cmml", page);
  dir.Write("a\\Shower.kelvo",
            "extends classes.game.Char;\nprint(\"page a\");\n"
            "p = new Page();\np.open(\"..\\\\b\\\\b.cmml\");\nwhile (1) update();\n");
  dir.Write("b\\b.cmml", page);
  dir.Write("b\\Shower.kelvo",
            "extends classes.game.Char;\nprint(\"page b\");\nwhile (1) update();\n");
  const TKelvoRun run =
      RunKelvo({"--headless", "--frames", "5", "--log", "-", dir.HostPath("a/a.cmml")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("\npage a\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\npage b\n"), std::string::npos) << run.out << run.err;
  EXPECT_EQ(run.err, "");
}

TEST_F(PagePlay, WithoutAPageTheDefaultProjectOpensItsMainPage) {
  // A program directory whose Usr folder is the project.
  const fs::path root = fs::path(dir.host) / "root";
  fs::create_directories(root);
  fs::copy(fs::path(KELVO_EXE).parent_path() / "kernel", root / "kernel",
           fs::copy_options::recursive);
  fs::copy(game(), root / "Usr", fs::copy_options::recursive);
  fs::copy(fs::path(KELVO_EXE).parent_path() / "tones.wdt", root / "tones.wdt");
  const TKelvoRun run =
      RunKelvo({"--root", root.string(), "--headless", "--frames", "2", "--log", "-"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("\nfirst page $page_first\n"), std::string::npos) << run.out;

  // No default project: nothing opens, and that is not an error.
  fs::remove(root / "Usr" / "default.kelvoprj");
  const TKelvoRun none =
      RunKelvo({"--root", root.string(), "--headless", "--frames", "2", "--log", "-"});
  EXPECT_EQ(none.exitCode, 0) << none.err;
  EXPECT_EQ(none.out.find("first page"), std::string::npos) << none.out;
}

TEST_F(PagePlay, AMissingPageIsCreatedEmptyAndItsProjectBesideIt) {
  const fs::path fresh = fs::path(dir.host) / "fresh";
  fs::create_directories(fresh);
  const std::string page = (fresh / "new.cmml").string();
  const TKelvoRun run = RunKelvo({"--headless", "--frames", "2", page});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ReadWholeFile(page), kEmptyPageTemplate);
  EXPECT_EQ(ReadWholeFile((fresh / "default.kelvoprj").string()), kEmptyProjectTemplate);
}

TEST_F(PagePlay, PagesThatDoNotLoadOrCompileExitWithStatusTwo) {
  fs::create_directories(game() / "bad");
  const auto write = [&](const std::string& file, const std::string& text) {
    std::ofstream(game() / file, std::ios::binary) << text;
    return In(file);
  };
  write("Broken.kelvo", "extends Object;\nwhile (\n");
  struct Case {
    std::string page;
    const char* err;
  };
  const Case cases[] = {
      {write("broken.cmml",
             "<resourcelist name=\"usr\"><resourcelist name=\"classes\">"
             "<class name=\"Broken\" src=\"Broken.kelvo\"/></resourcelist>"
             "</resourcelist>"),
       "Broken.kelvo:2"},
      {write("bad/garbage.cmml", "not markup at all"), "garbage.cmml"},
  };
  for (const Case& c : cases) {
    const TKelvoRun run = RunKelvo({"--headless", "--frames", "2", c.page});
    EXPECT_EQ(run.exitCode, 2) << c.page << "\n" << run.err;
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
}

TEST_F(PagePlay, DesignModeDrawsThePlacedObjectsWithoutRunningThem) {
  const std::string shot = dir.HostPath("design.png");
  const TKelvoRun run = RunKelvo({"--headless", "--design", "--frames", "2", "--screenshot", shot,
                                  "--log", "-", In("first.cmml")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.find("first page"), std::string::npos) << run.out;  // its code did not run
  EXPECT_EQ(PixelAt(shot, 110, 60), 0xFF0000u);
  EXPECT_EQ(PixelAt(shot, 310, 210), 0u);
}

}  // namespace
}  // namespace kelvo::testing
