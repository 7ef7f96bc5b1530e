// Window runs: without a display the run says so and ends; on an X server of the test's own
// (Xvfb, driven with xdotool, photographed with xwd) the splash, the help menu, the About
// window and a message box show, and the menu's exit ends the program; the debugger window
// shows at a stop, and the analyzer's result after its Stop button.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>

#include "e2e/RunKelvo.h"
#include "e2e/XServer.h"
#include "platform/ImageFile.h"
#include "support/ScratchDir.h"

namespace kelvo::testing {
namespace {

TEST(WindowRunTest, WithoutADisplayAWindowRunSaysSoAndEnds) {
  ScratchDir dir;
  dir.Write("Game.kelvo", "extends classes.game.Char;\nwhile (1) suspend();\n");
  const TKelvoRun run =
      RunKelvo({dir.HostPath("Game.kelvo")}, {"unset DISPLAY WAYLAND_DISPLAY SDL_VIDEODRIVER"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("cannot open a window: no display (use --headless)"), std::string::npos)
      << run.err;
}

// A game of one object: a grey background, a red square at (20, 20)-(60, 60), and a run-time
// error (a message box) when M is pressed.
constexpr const char* kGame =
    "extends classes.game.Char;\n"
    "$bgcolor = 2105376;\n"
    "while (1) {\n"
    "  if ($_doDraw) fillRect(20, 20, 60, 60, 255);\n"
    "  if (getkey(77)) { x = 0; x.boom(); }\n"
    "  suspend();\n"
    "}\n";

constexpr uint32_t kBarColour = 0xD0E0A3;
constexpr uint32_t kSquare = 0x0000FF;
constexpr uint32_t kBackground = 2105376;
constexpr uint32_t kFace = 0xF0F0F0;
constexpr uint32_t kSelection = 0xD77800;  // the menus' selection blue
constexpr uint32_t kBannerNavy = 0x50231A;
constexpr int32_t kSplashLeft = (560 - 193) / 2, kSplashBottom = (423 - 114) / 2 + 114;

// A window run connects, through SDL, to the desktop's libraries (D-Bus among them), which keep
// memory to the end that the sanitizer build's leak check cannot tell from ours (their frames
// are not walked). Window runs are checked for memory errors; leaks are checked by the
// headless runs of the same code.
const std::string kNoLeakCheck = "ASAN_OPTIONS=detect_leaks=0";

class WindowOnXTest : public ::testing::Test {
 protected:
  // Where the screenshots are kept for a person to look at.
  static std::string ShotDir() {
    const std::string d = ::testing::TempDir() + "kelvo-window-shots";
    std::filesystem::create_directories(d);
    return d;
  }
  // Screenshots until `seen` holds for one (at most `ms`, generous for a loaded machine: a
  // picture that is right returns at once); the last is kept as NAME.png.
  bool Until(const std::string& name, int ms, const std::function<bool(const TSurface&)>& seen) {
    for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);;) {
      screen = x.Screenshot();
      const bool ok = screen && seen(*screen);
      if (ok || std::chrono::steady_clock::now() > end) {
        if (screen)
          WritePngFile(*screen, screen->Width(), screen->Height(), ShotDir() + "/" + name + ".png");
        return ok;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  // A pixel of the window's client picture.
  uint32_t At(const TSurface& s, int32_t px, int32_t py) const {
    return s.Pixel(left + px, top + py) & 0xFFFFFF;
  }
  int32_t Count(const TSurface& s, TRect r, uint32_t colour) const {
    int32_t n = 0;
    for (int32_t py = r.Top; py < r.Bottom; ++py)
      for (int32_t px = r.Left; px < r.Right; ++px) n += At(s, px, py) == colour;
    return n;
  }
  void Keys(const std::string& keys) { x.Run("xdotool key --delay 60 " + keys); }
  // A left click at a point of the window's client picture.
  void ClickAt(int32_t px, int32_t py) {
    x.Run("xdotool mousemove " + std::to_string(left + px) + " " + std::to_string(top + py) +
          " click 1");
  }
  // The window, and where it is (there is no window manager to move it).
  void FindWindow(const std::string& err) {
    // The program's window may be found before it is mapped (or be a window SDL drops again):
    // asked until it answers with its place, for at most ten seconds.
    std::string id, geometry;
    std::smatch m;
    const std::regex position("Position: (\\d+),(\\d+)");
    for (int i = 0; i < 400; ++i) {
      id = x.Run("xdotool search --onlyvisible --class kelvo");
      id = id.substr(0, id.find('\n'));
      if (!id.empty()) {
        geometry = x.Run("xdotool getwindowgeometry " + id);
        if (std::regex_search(geometry, m, position)) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_FALSE(id.empty()) << ReadWholeFile(err);
    ASSERT_TRUE(std::regex_search(geometry, m, position)) << geometry;
    left = std::stoi(m[1]);
    top = std::stoi(m[2]);
    ASSERT_TRUE(std::regex_search(geometry, m, std::regex("Geometry: (\\d+)x(\\d+)"))) << geometry;
    EXPECT_EQ(m[1], "560");
    EXPECT_EQ(m[2], "423");
    x.Run("xdotool windowfocus --sync " + id);
  }
  // Once ready and 2 seconds on the splash has gone, and the game runs under the menu bar.
  void WaitForTheGame(const std::string& shot, const std::string& err) {
    ASSERT_TRUE(Until(shot, 15000, [&](const TSurface& s) {
      return At(s, kSplashLeft + 1, kSplashBottom - 1) == kBackground &&
             At(s, 40, 20 + 40) == kSquare && At(s, 300, 5) == kFace;
    })) << ReadWholeFile(err);
  }

  TXServer x;
  std::unique_ptr<TSurface> screen;
  int32_t left = 0, top = 0;  // the window's place on the screen
};

TEST_F(WindowOnXTest, TheSplashTheHelpMenuAboutAndAMessageBoxShow) {
  if (!x.Started())
    GTEST_SKIP() << "no X server could be started: Xvfb is missing or did not start "
                    "(scripts/install-deps.sh installs it)";
  ASSERT_FALSE(x.Run("command -v xdotool").empty())
      << "xdotool is missing (scripts/install-deps.sh)";
  ASSERT_FALSE(x.Run("command -v xwd").empty()) << "xwd is missing (scripts/install-deps.sh)";
  ScratchDir dir;
  dir.Write("Game.kelvo", kGame);
  TChild kelvo({KELVO_EXE, dir.HostPath("Game.kelvo")}, {x.Env(), kNoLeakCheck},
               dir.HostPath("err.txt"));

  ASSERT_NO_FATAL_FAILURE(FindWindow(dir.HostPath("err.txt")));
  // The splash, centred over the client area (menu bar included), its bar growing along its
  // bottom 4 rows.
  EXPECT_TRUE(Until("1-splash", 10000, [&](const TSurface& s) {
    return At(s, kSplashLeft + 1, kSplashBottom - 1) == kBarColour &&
           At(s, kSplashLeft + 1, kSplashBottom - 4) == kBarColour &&
           At(s, kSplashLeft + 1, kSplashBottom - 5) != kBarColour;
  })) << ReadWholeFile(dir.HostPath("err.txt"));
  ASSERT_NO_FATAL_FAILURE(WaitForTheGame("2-game", dir.HostPath("err.txt")));

  // Alt+H opens the help menu: its title lit, its four items below.
  Keys("alt+h");
  EXPECT_TRUE(Until("3-help-menu", 10000, [&](const TSurface& s) {
    return Count(s, {120, 0, 260, 20}, kSelection) > 100 &&
           Count(s, {120, 24, 260, 80}, kFace) > 2000;
  }));
  // And A its "&About..": the About window with its banner.
  Keys("a");
  EXPECT_TRUE(Until("4-about", 10000, [&](const TSurface& s) {
    return Count(s, {0, 20, 560, 403}, kBannerNavy) > 2000;
  }));
  Keys("Escape");
  EXPECT_TRUE(Until("5-about-closed", 10000, [&](const TSurface& s) {
    return Count(s, {0, 20, 560, 403}, kBannerNavy) == 0;
  }));

  // M makes a run-time error: a message box in the middle, which Enter closes.
  Keys("m");
  EXPECT_TRUE(Until("6-message-box", 10000, [&](const TSurface& s) {
    return Count(s, {180, 180, 380, 240}, kFace) > 3000;
  }));
  EXPECT_NE(ReadWholeFile(dir.HostPath("err.txt")).find("メソッドboomを呼び出せません"),
            std::string::npos);
  Keys("Return");
  EXPECT_TRUE(Until("7-message-closed", 10000, [&](const TSurface& s) {
    return Count(s, {180, 180, 380, 240}, kFace) == 0;
  }));

  // The menu's exit ends the program.
  Keys("alt+f x");
  EXPECT_EQ(kelvo.Wait(5000), 0);
}

// The same game, stopping in the debugger when B is pressed (once).
constexpr const char* kStoppingGame =
    "extends classes.game.Char;\n"
    "$bgcolor = 2105376;\n"
    "stopped = 0;\n"
    "while (1) {\n"
    "  if ($_doDraw) fillRect(20, 20, 60, 60, 255);\n"
    "  if (getkey(66) && !stopped) { stopped = 1; breakExec(); }\n"
    "  suspend();\n"
    "}\n";

// Where the debugger window's buttons stand in the client picture: the window opens at (4, 24)
// with a title bar of 20 pixels and 8 pixels of padding; its buttons are 84 pixels wide, 20
// high, 6 apart across and 4 down.
constexpr int32_t kRunButtonsY = 24 + 20 + 8 + 10, kToolButtonsY = kRunButtonsY + 24;
constexpr int32_t kFirstButtonX = 4 + 8 + 42, kSecondButtonX = kFirstButtonX + 90;
constexpr uint32_t kPaper = 0xFFFFFF;
constexpr uint32_t kTableHeader = 0xFADEC7;  // the result table's title row

TEST_F(WindowOnXTest, TheDebuggerShowsAtAStopAndTheAnalyzersResultAfterStop) {
  if (!x.Started())
    GTEST_SKIP() << "no X server could be started: Xvfb is missing or did not start "
                    "(scripts/install-deps.sh installs it)";
  ASSERT_FALSE(x.Run("command -v xdotool").empty())
      << "xdotool is missing (scripts/install-deps.sh)";
  ScratchDir dir;
  dir.Write("Game.kelvo", kStoppingGame);
  const std::string err = dir.HostPath("err.txt");
  TChild kelvo({KELVO_EXE, dir.HostPath("Game.kelvo")}, {x.Env(), kNoLeakCheck}, err);
  ASSERT_NO_FATAL_FAILURE(FindWindow(err));
  ASSERT_NO_FATAL_FAILURE(WaitForTheGame("d1-game", err));

  // B stops the game: the debugger window covers it, its lists white, the game held.
  Keys("b");
  EXPECT_TRUE(Until("d2-debugger-stop", 10000, [&](const TSurface& s) {
    return Count(s, {12, 140, 548, 390}, kPaper) > 40000 && At(s, 40, 20 + 40) != kSquare;
  })) << ReadWholeFile(err);

  // Start measuring, 実行 lets the game go on, and after a while Stop shows the result.
  ClickAt(kFirstButtonX, kToolButtonsY);
  ClickAt(kSecondButtonX, kRunButtonsY);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ClickAt(kSecondButtonX, kToolButtonsY);
  EXPECT_TRUE(Until("d3-time-result", 10000, [&](const TSurface& s) {
    return Count(s, {60, 60, 500, 362}, kTableHeader) > 500;
  })) << ReadWholeFile(err);

  Keys("alt+f x");
  EXPECT_EQ(kelvo.Wait(5000), 0) << ReadWholeFile(err);
}

}  // namespace
}  // namespace kelvo::testing
