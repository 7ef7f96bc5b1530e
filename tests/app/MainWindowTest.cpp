// The main window around the game area: its bars, menus, keys and mouse routing, drawn with
// ImGui into the pictures of a window that only records them.
#include "app/MainWindow.h"

#include <gtest/gtest.h>

#include "app/MainWindowFixture.h"
#include "app/UiDraw.h"
#include "sound/SoundSystem.h"

namespace kelvo::testing {
namespace {

class MainWindowTest : public MainWindowFixture {};

constexpr int kAlt = 0x12, kControl = 0x11, kShift = 0x10;

TEST_F(MainWindowTest, TheGameAreaSitsBetweenTheMenuBarAndTheStatusBar) {
  ASSERT_TRUE(player->OpenClassPage(
      FromPosixPath(std::string(KELVO_FIXTURES) + "/play/Clicker.kelvo"), false))
      << Boxes();
  Passes(2);
  const TSurface& shown = window.shown;
  ASSERT_EQ(shown.Width(), 560);
  ASSERT_EQ(shown.Height(), kTop + 384 + 19);
  EXPECT_EQ(shown.Pixel(500, 5), kFace);              // the menu bar
  EXPECT_EQ(shown.Pixel(100, kTop + 50), 0x0000FFu);  // the game's square
  EXPECT_EQ(shown.Pixel(300, kTop + 300), 1118481u);  // its background
  // The status bar: three sunken panels of width 50, then the bare bar.
  const int32_t bar = kTop + 384;
  ASSERT_EQ(main->PanelRects().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const TRect panel = main->PanelRects()[i];
    EXPECT_EQ(panel.Left, 50 * i);
    EXPECT_EQ(shown.Pixel(panel.Left + 10, panel.Top), kShadow) << i;
    EXPECT_EQ(shown.Pixel(panel.Left + 10, panel.Top + 8), kFace) << i;
  }
  EXPECT_EQ(shown.Pixel(200, bar + 8), kFace);
  EXPECT_EQ(shown.Pixel(200, bar), kShadow);  // the bar's edge

  // A click in the game area reaches the game at game coordinates; one on the bars does not.
  printed.clear();
  Click(100, kTop + 50);
  Click(300, 5);
  Click(400, bar + 5);
  ASSERT_EQ(printed.size(), 1u) << Boxes();
  EXPECT_EQ(printed[0], "mouseDown 100,50,1,0");
}

TEST_F(MainWindowTest, LogLinesBlinkTheBusyMarkWhileItIsOn) {
  system->Diagnostics.SetKeepAlive([this] { main->KeepAlive(); });
  const int32_t x = 560 - 20, y = kTop + 384 - 12;  // inside the mark
  graphics->Screen.ShowBusy(true);
  EXPECT_EQ(window.shown.Pixel(x, y), 0x11FF11u);
  system->Diagnostics.LogLine("Compiling");
  EXPECT_EQ(window.shown.Pixel(x, y), 0x001100u);
  graphics->Screen.EndBusy();
  const int presents = window.presents;
  system->Diagnostics.LogLine("Compiling");
  EXPECT_EQ(window.presents, presents);
}

TEST_F(MainWindowTest, TheMenuBarHoldsTheMenusOfThePlayer) {
  ASSERT_EQ(main->Menus().size(), 3u);
  EXPECT_EQ(main->Menus()[0].Caption, "ファイル(&F)");
  EXPECT_EQ(main->Menus()[1].Caption, "オプション(&O)");
  const TMenu& help = main->Menus()[2];
  EXPECT_EQ(help.Caption, "ヘルプ(&H)");
  ASSERT_EQ(help.Items.size(), 4u);
  EXPECT_EQ(help.Items[0].Caption, "ヘルプ(&H)");
  EXPECT_EQ(help.Items[0].Keys, "F1");
  EXPECT_EQ(help.Items[1].Caption, "Kelvoホームページ(&T)");
  EXPECT_TRUE(help.Items[2].IsSeparator());
  EXPECT_EQ(help.Items[3].Caption, "&About..");
  // The captions show their access keys without the "&".
  main->Present();
  ASSERT_EQ(main->MenuLayout().Titles.size(), 3u);
  EXPECT_GT(main->MenuLayout().Titles[2].Left, main->MenuLayout().Titles[1].Right - 1);
}

TEST_F(MainWindowTest, TheOptionsMenuHidesTheStatusBarAndChoosesTheDrawMode) {
  system->Boot.SystemReady = true;
  graphics->Screen.FormResize(false);
  EXPECT_EQ(Global("$ScreenHeight"), "384");
  ChooseMenuItem(1, "ステータスバー");
  EXPECT_FALSE(graphics->Screen.StatusBarVisible());
  EXPECT_EQ(system->Settings.getSetting("statusBar"), "0");
  EXPECT_EQ(graphics->Screen.GameHeight(), 384);
  EXPECT_EQ(Global("$ScreenHeight"), "384");  // the game area kept its height
  main->Present();
  EXPECT_EQ(window.shown.Height(), kTop + 384);

  ChooseMenuItem(1, "描画方法", "&B");
  EXPECT_EQ(graphics->Screen.DrawMode(), TDrawMode::B);
  ChooseMenuItem(1, "描画方法", "&C");
  EXPECT_EQ(graphics->Screen.DrawMode(), TDrawMode::C);

  // A press outside closes the menu, and goes no further; so does Escape.
  ClickIn(main->MenuLayout().Titles[1]);
  ASSERT_EQ(main->MenuLayout().Open, 1);
  printed.clear();
  Click(500, 300);
  EXPECT_EQ(main->MenuLayout().Open, -1);
  EXPECT_TRUE(printed.empty());
  ClickIn(main->MenuLayout().Titles[0]);
  ASSERT_EQ(main->MenuLayout().Open, 0);
  Key(0x1B);
  EXPECT_EQ(main->MenuLayout().Open, -1);

  ChooseMenuItem(0, "終了");
  EXPECT_TRUE(main->IsClosed());
}

TEST_F(MainWindowTest, TheSoundItemTurnsTheSoundOffAndOnAndClosingTellsTheLoader) {
  TSoundSystem& sound = static_cast<TNativeLibrary&>(*system->Natives).Sound();
  main.reset();
  main = std::make_unique<TMainWindow>(window, *system, *player, Devices().InputBox, &sound, clock,
                                       timers);
  ASSERT_EQ(main->Menus()[1].Items[0].Caption, "サウンド(&S)");
  EXPECT_TRUE(main->Menus()[1].Items[0].Checked());
  ChooseMenuItem(1, "サウンド");
  EXPECT_FALSE(sound.SoundEnabled);
  EXPECT_FALSE(main->Menus()[1].Items[0].Checked());
  ChooseMenuItem(1, "サウンド");
  EXPECT_TRUE(sound.SoundEnabled);
  main->FormClose();
  EXPECT_TRUE(main->Loader().Closing);
  EXPECT_TRUE(graphics->Screen.LoaderClosing);
}

TEST_F(MainWindowTest, AltAndAnAccessKeyOpenAMenuAndAnItemsKeyChoosesIt) {
  for (const auto& [key, menu] : {std::pair{'F', 0}, {'O', 1}, {'H', 2}}) {
    Chord(kAlt, key);
    EXPECT_EQ(main->MenuLayout().Open, menu) << key;
    Key(0x1B);
  }
  Chord(kAlt, 'H');
  Key('A');  // "&About.."
  EXPECT_EQ(main->MenuLayout().Open, -1);
  EXPECT_TRUE(main->About().IsOpen());
}

TEST_F(MainWindowTest, ARightClickInDesignModeShowsTheObjectMenu) {
  ASSERT_TRUE(player->OpenClassPage(
      FromPosixPath(std::string(KELVO_FIXTURES) + "/play/Clicker.kelvo"), true))
      << Boxes();
  player->Loop.RunDrawStep();
  main->MousePressed(200, kTop + 100, false, true, true);
  main->MouseReleased(203, kTop + 104, true);
  Settle();
  ASSERT_EQ(main->MenuLayout().Open, TMainWindow::kObjectMenu);
  ASSERT_EQ(main->MenuLayout().Items.size(), 4u);
  const TRect first = main->MenuLayout().Items[0];
  EXPECT_NEAR(first.Left, 203, 10);  // at the cursor
  EXPECT_NEAR(first.Top, kTop + 104, 10);
  EXPECT_EQ(main->ObjectMenu().Items[0].Keys, "Ctrl+C");
  EXPECT_EQ(main->ObjectMenu().Items[3].Keys, "Del");
  // Its items only show: choosing one keeps the menu; a press outside closes it and goes no
  // further.
  ClickIn(first);
  EXPECT_EQ(main->MenuLayout().Open, TMainWindow::kObjectMenu);
  printed.clear();
  Click(10, kTop + 10);
  EXPECT_EQ(main->MenuLayout().Open, -1);
  EXPECT_TRUE(printed.empty());
}

TEST_F(MainWindowTest, TheObjectMenusKeysAreAttachedOnlyWhileTheWindowIsActive) {
  const TKeyChord copy{'C', true};
  EXPECT_NE(main->Keys().Find(copy), nullptr);
  main->ApplicationActive(false);
  EXPECT_EQ(main->Keys().Find(copy), nullptr);
  EXPECT_EQ(main->Keys().Find({0x2E}), nullptr);
  EXPECT_EQ(main->ObjectMenu().Items[0].Keys, "");
  main->ApplicationActive(true);
  EXPECT_NE(main->Keys().Find(copy), nullptr);
  EXPECT_EQ(main->ObjectMenu().Items[0].Keys, "Ctrl+C");
}

TEST_F(MainWindowTest, AGameInTheBackgroundWaitsLongerBetweenPasses) {
  ASSERT_TRUE(player->OpenClassPage(
      dir.Write("Idle.kelvo", "extends classes.game.Char;\nwhile (1) suspend();\n"), false));
  // The time one pass of one step takes on the simulated clock, which only sleeps move.
  auto passTime = [this] {
    clock.Advance(TFrameLoop::kStepMs);
    const double before = clock.NowMs();
    player->Pass();
    return clock.NowMs() - before;
  };
  const double active = passTime();
  main->ApplicationActive(false);
  EXPECT_EQ(passTime() - active, TFrameLoop::kBackgroundSleepMs);
  main->ApplicationActive(true);
  EXPECT_EQ(passTime(), active);
}

TEST_F(MainWindowTest, F3PausesAndResumesTheGameAndThePauseShows) {
  player->Loop.runSwitch = true;
  main->SetCaption("Game");
  main->KeyChanged(0x72, true);
  EXPECT_FALSE(player->Loop.runSwitch);
  EXPECT_TRUE(system->Keys.IsKeyDown(0x72));  // getkey sees it as any key
  main->Present();
  EXPECT_TRUE(main->Paused());
  EXPECT_EQ(main->StatusBar().Text(0), "一時停止中");
  EXPECT_TRUE(AnyInk(main->PanelRects()[0]));  // its text is drawn
  // Wider than a panel: the panel grows to hold it.
  EXPECT_GT(main->PanelRects()[0].Width(), 50);
  EXPECT_EQ(window.caption, "Game");
  // Without the status bar the caption tells it.
  main->B1Click();
  main->Present();
  EXPECT_EQ(window.caption, "Game - 一時停止中");
  main->B1Click();

  main->KeyChanged(0x72, false);
  main->KeyChanged(0x72, true);
  EXPECT_TRUE(player->Loop.runSwitch);
  main->Present();
  EXPECT_FALSE(main->Paused());
  EXPECT_EQ(main->StatusBar().Text(0), "");
  EXPECT_FALSE(AnyInk(main->PanelRects()[0]));
  // Not in design mode, and not while booting.
  graphics->Screen.DesignMode = true;
  main->KeyChanged(0x72, true);
  EXPECT_TRUE(player->Loop.runSwitch);
  graphics->Screen.DesignMode = false;
  system->Boot.Booting = true;
  main->P1Click();
  EXPECT_TRUE(player->Loop.runSwitch);
}

TEST_F(MainWindowTest, TheKeyTableBindsEveryKeyOfThePlayer) {
  struct Case {
    TKeyChord chord;
    const char* name;
  };
  const Case cases[] = {{{0x70}, "help"},
                        {{0x72}, "pause"},
                        {{0x79, true}, "debugger"},
                        {{0x7A, true}, "console"},
                        {{0x7B}, "screenshot"},
                        {{0x7B, false, true}, "gif-recording"},
                        {{0x0D, false, false, true}, "fullscreen"}};
  for (const Case& c : cases) {
    const TKeyBinding* b = main->Keys().Find(c.chord);
    ASSERT_NE(b, nullptr) << c.name;
    EXPECT_EQ(b->Name, c.name);
  }
  EXPECT_EQ(ChordText({0x79, true}), "Ctrl+F10");
  EXPECT_EQ(ChordText({0x7B, false, true}), "Shift+F12");
  EXPECT_EQ(ChordText({0x0D, false, false, true}), "Alt+Enter");
  // The keys of windows still to come do nothing yet, and harm nothing.
  const bool run = player->Loop.runSwitch;
  Chord(kControl, 0x79);
  Chord(kControl, 0x7A);
  EXPECT_EQ(player->Loop.runSwitch, run);
  EXPECT_FALSE(main->IsClosed());
}

TEST_F(MainWindowTest, AltEnterSwitchesFullScreenAndKeepsTheEnterFromTheGame) {
  main->KeyChanged(kAlt, true);
  main->KeyChanged(0x0D, true);
  EXPECT_TRUE(window.fullscreen);
  EXPECT_FALSE(system->Keys.IsKeyDown(0x0D));
  main->KeyChanged(0x0D, false);
  main->KeyChanged(0x0D, true);
  main->KeyChanged(0x0D, false);
  main->KeyChanged(kAlt, false);
  EXPECT_FALSE(window.fullscreen);
  // Enter alone is the game's.
  main->KeyChanged(0x0D, true);
  EXPECT_TRUE(system->Keys.IsKeyDown(0x0D));
  EXPECT_FALSE(window.fullscreen);
}

TEST_F(MainWindowTest, TheInputBoxWindowTakesTextKeysAndClicks) {
  TFormInput& box = Devices().InputBox;
  main->Present();
  EXPECT_FALSE(window.textInput);
  box.Open(nullptr, nullptr, nullptr);
  main->Present();
  EXPECT_TRUE(window.textInput);  // the input method is on

  // While the input method composes, Enter is its own; the text comes when it is done.
  main->TextComposing("やまだ");
  main->KeyTyped(0x0D);
  EXPECT_TRUE(box.Visible());
  main->TextTyped("山田");
  main->KeyTyped(0x08);
  main->TextTyped("中");
  EXPECT_EQ(box.Text(), SJ("山中"));
  main->KeyTyped(0x25);  // left, then Delete
  main->KeyTyped(0x2E);
  main->KeyTyped(0x24);  // Home
  main->TextTyped("大");
  EXPECT_EQ(box.Text(), SJ("大山"));
  // Ctrl+V pastes.
  window.clipboard = "川";
  main->KeyChanged(kControl, true);
  main->KeyTyped('V');
  main->KeyChanged(kControl, false);
  EXPECT_EQ(box.Text(), SJ("大川山"));
  main->KeyTyped(0x0D);
  EXPECT_EQ(box.InputStatus(), 1);
  main->Present();
  EXPECT_FALSE(window.textInput);

  struct Case {
    const char* how;
    int32_t status;
  };
  for (const Case& c : {Case{"escape", 2}, Case{"ok button", 1}, Case{"cancel button", 2}}) {
    box.Open(nullptr, nullptr, nullptr);
    main->Present();
    const std::string how = c.how;
    if (how == "escape") main->KeyTyped(0x1B);
    if (how == "ok button") ClickIn(main->InputBox().OkRect());
    if (how == "cancel button") ClickIn(main->InputBox().CancelRect());
    EXPECT_FALSE(box.Visible()) << how;
    EXPECT_EQ(box.InputStatus(), c.status) << how;
  }
}

TEST_F(MainWindowTest, TheCursorIsInClientCoordinatesAndExitClosesTheWindow) {
  TNativeLibrary& library = static_cast<TNativeLibrary&>(*system->Natives);
  library.Input().UseCursor(*main);
  library.UseSystemHost(*main);
  Run("extends MouseManager; _n_moveCursor(0, 10, 20); _n_showCursor(0, 0);");
  EXPECT_EQ(window.cursor.X, 10);
  EXPECT_EQ(window.cursor.Y, kTop + 20);
  EXPECT_FALSE(window.cursor.Visible);
  window.cursor.Y = kTop + 5;
  EXPECT_EQ(Run("extends MouseManager; $mouseX = 0; $mouseY = 0; _n_refreshXY(0); "
                "print($mouseY);"),
            std::vector<std::string>{"5"});
  EXPECT_FALSE(main->IsClosed());
  Run("extends System; _n_exit();");
  EXPECT_TRUE(main->IsClosed());
  library.UseSystemHost(library.HeadlessHost());
  library.Input().UseCursor(library.Input().RecordedCursor);
}

// The capture keys reach the captures: F12 alone a screenshot, with Shift held a recording of
// the frames presented until the next Shift+F12; the status bar says what became of them.
TEST_F(MainWindowTest, F12SavesAScreenshotAndShiftF12RecordsBesideThePage) {
  system->Boot.currentPageFile = dir.system + "\\game.cmml";
  main->Present();
  Key(0x7B);
  EXPECT_EQ(
      main->StatusBar().Text(TStatusBar::kCapturePanel).rfind("screenshot saved: screenshots/", 0),
      0u);
  Chord(kShift, 0x7B);
  EXPECT_TRUE(main->Captures().Recording());
  main->Present();
  Chord(kShift, 0x7B);
  EXPECT_FALSE(main->Captures().Recording());
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.HostPath("screenshots")))
    files.push_back(entry.path().extension().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{".gif", ".png"}));
  const std::string& shown = main->StatusBar().Text(TStatusBar::kCapturePanel);
  EXPECT_EQ(shown.rfind("recording saved: screenshots/", 0), 0u) << shown;
  EXPECT_EQ(logs.back(), shown);
  main->Present();
  EXPECT_TRUE(AnyInk(main->PanelRects()[TStatusBar::kCapturePanel]));
}

}  // namespace
}  // namespace kelvo::testing
