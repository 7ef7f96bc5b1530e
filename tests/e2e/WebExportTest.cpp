// kelvo export-web, and the exported game played in headless Chromium: the title and a game
// on the canvas, a score kept on the memory card through a reload of the page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "e2e/RunKelvo.h"
#include "platform/GamePack.h"
#include "platform/ImageFile.h"
#include "support/ScratchDir.h"

namespace kelvo::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kBuildDir = KELVO_BUILD_DIR;

// A program directory with the kernel and a small game, and a web player of three files whose
// contents do not matter to the exporter.
fs::path SmallProgramDir(const ScratchDir& scratch, bool withWebPlayer) {
  const fs::path root = scratch.host;
  fs::copy(kBuildDir / "kernel", root / "kernel", fs::copy_options::recursive);
  scratch.Write("game/page.cmml", "<page/>\n");
  scratch.Write("game/classes/Ship.kelvo", "class Ship;\n");
  if (withWebPlayer)
    for (const char* file : {"kelvo.js", "kelvo.wasm", "index.html"})
      scratch.Write(std::string("web/") + file, file);
  return root;
}

TEST(ExportWeb, WithoutTheWebPlayerItSaysHowToBuildIt) {
  ScratchDir scratch, out;
  const fs::path root = SmallProgramDir(scratch, false);
  // The program copied away from the build folder, whose web/ it would otherwise find.
  fs::create_directories(root / "bin");
  fs::copy_file(KELVO_EXE, root / "bin" / "kelvo");
  TKelvoRun run = RunProgram(
      (root / "bin" / "kelvo").string(),
      {"--root", root.string(), "export-web", (root / "game/page.cmml").string(), out.host});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("the web player is not built: run scripts/build-web.sh"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(fs::path(out.host) / "index.html"));
}

TEST(ExportWeb, PacksTheGameFolderAndTheKernelButNoLinkOutOfTheFolder) {
  ScratchDir scratch, out, secret;
  const fs::path root = SmallProgramDir(scratch, true);
  secret.Write("passwords.txt", "hunter2");
  fs::create_symlink(fs::path(secret.host) / "passwords.txt", root / "game" / "stolen.txt");
  fs::create_symlink(secret.host, root / "game" / "linked");
  scratch.Write("game/Temp/Ship.cls", "cache");

  TKelvoRun run = RunKelvo(
      {"--root", root.string(), "export-web", (root / "game/page.cmml").string(), out.host});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(
      std::regex_search(run.out, std::regex(R"(files packed; the page is \d+\.\d MB in all)")))
      << run.out;
  EXPECT_NE(run.err.find("left out (a link)"), std::string::npos) << run.err;
  for (const char* file : {"index.html", "kelvo.js", "kelvo.wasm", "game.kelvopack"})
    EXPECT_TRUE(fs::is_regular_file(fs::path(out.host) / file)) << file;

  const std::vector<TPackEntry> entries =
      ReadGamePack(ReadWholeFile((fs::path(out.host) / "game.kelvopack").string()));
  std::map<std::string, std::string> byPath;
  for (const TPackEntry& e : entries) byPath[e.Path] = e.Bytes;
  EXPECT_EQ(byPath["Usr/classes/Ship.kelvo"], "class Ship;\n");
  EXPECT_EQ(byPath["start.txt"], "Usr/page.cmml\n");
  EXPECT_TRUE(byPath.count("kernel/resource.kelvores"));
  for (const auto& [path, bytes] : byPath) {
    EXPECT_EQ(bytes.find("hunter2"), std::string::npos) << path;
    EXPECT_EQ(path.find("Temp/"), std::string::npos) << path;
  }
}

// The colour of a pixel of a PNG screenshot.
uint32_t PixelAt(const TSurface& shot, int x, int y) { return shot.Row(y)[x] & 0xFFFFFF; }

// How many pixels of the frame differ between two screenshots, on a grid.
int DifferingPixels(const TSurface& a, const TSurface& b) {
  int differ = 0;
  for (int y = 0; y < std::min(a.Height(), b.Height()); y += 4)
    for (int x = 0; x < std::min(a.Width(), b.Width()); x += 4)
      differ += PixelAt(a, x, y) != PixelAt(b, x, y);
  return differ;
}

TEST(ExportWeb, TheBundledGamePlaysInChromiumAndKeepsItsScoreThroughAReload) {
  if (!fs::is_regular_file(kBuildDir / "web" / "kelvo.wasm"))
    GTEST_SKIP() << "the web player is not built (scripts/build-web.sh)";
  if (std::system("command -v chromium >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "chromium is not installed";

  // The game as it ships, with no score card yet.
  ScratchDir scratch, out, shots;
  const fs::path root = scratch.host;
  fs::copy(kBuildDir / "kernel", root / "kernel", fs::copy_options::recursive);
  fs::copy(kBuildDir / "Usr", root / "Usr", fs::copy_options::recursive);
  fs::copy(kBuildDir / "tones.wdt", root / "tones.wdt");
  fs::remove(root / "Usr" / "files" / "scores.dat");
  TKelvoRun exported = RunKelvo({"--root", root.string(), "export-web", out.host});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;

  TRunSetup setup;
  setup.timeoutSeconds = 400;
  TKelvoRun play = RunProgram(
      "python3", {std::string(KELVO_SOURCE_DIR) + "/tests/e2e/web_play.py", out.host, shots.host},
      setup);
  ASSERT_EQ(play.exitCode, 0) << play.out << play.err;

  // The first title shows no best score; the game ends with one, first in the table; the
  // title after the reload shows it, read from the card the browser kept.
  std::smatch over;
  ASSERT_TRUE(std::regex_search(play.out, over, std::regex("log: game over: score (\\d+)")))
      << play.out;
  const std::string score = over[1];
  EXPECT_NE(score, "0") << "the game scored nothing: the card cannot show that it was kept";
  EXPECT_NE(play.out.find("log: score " + score + " place 1"), std::string::npos) << play.out;
  const size_t firstTitle = play.out.find("log: high score ");
  ASSERT_NE(firstTitle, std::string::npos) << play.out;
  EXPECT_EQ(play.out.compare(firstTitle, 18, "log: high score 0\n"), 0) << play.out;
  EXPECT_NE(play.out.find("log: high score " + score + "\n"), std::string::npos) << play.out;

  // The pictures: the title and the game fill the canvas, differ from each other, and the
  // title after the reload is the title again.
  const std::unique_ptr<TSurface> title = LoadImageFile(FromPosixPath(shots.host + "/title.png"));
  const std::unique_ptr<TSurface> game = LoadImageFile(FromPosixPath(shots.host + "/game.png"));
  const std::unique_ptr<TSurface> reloaded =
      LoadImageFile(FromPosixPath(shots.host + "/reloaded.png"));
  ASSERT_GE(title->Width(), 560);
  ASSERT_GE(title->Height(), 403);
  int colours = 0;
  for (int y = 0; y < 403; y += 8)
    for (int x = 0; x < 560; x += 8) colours += PixelAt(*title, x, y) != PixelAt(*title, 0, 0);
  EXPECT_GT(colours, 20) << "the title is one colour: nothing was drawn";
  EXPECT_GT(DifferingPixels(*title, *game), 200);
  EXPECT_LT(DifferingPixels(*title, *reloaded), DifferingPixels(*title, *game));
}

}  // namespace
}  // namespace kelvo::testing
