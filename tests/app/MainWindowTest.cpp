// The main window the player draws around the game area, over a window that only records
// what it was asked to show.
#include "app/MainWindow.h"

#include <gtest/gtest.h>

#include "app/Player.h"
#include "app/WindowLook.h"
#include "graphics/Graphics.h"
#include "support/KernelFixture.h"

namespace kelvo::testing {
namespace {

class TRecordingWindow : public TGameWindow {
 public:
  void Present(const TSurface& picture, int32_t width, int32_t height) override {
    shown = TSurface(width, height);
    shown.Copy(0, 0, picture, TRect{0, 0, width, height}, false, false);
    ++presents;
  }
  void SetCaption(const std::string&) override {}
  bool PumpEvents(TWindowEvents&, double) override { return false; }
  bool CursorPosition(int32_t& x, int32_t& y) override { return cursor.CursorPosition(x, y); }
  void MoveCursor(int32_t x, int32_t y) override { cursor.MoveCursor(x, y); }
  void ShowCursor(bool visible) override { cursor.ShowCursor(visible); }
  void ShowDialog(const TSurface& picture, const std::string& caption, TRect) override {
    dialog = TSurface(picture.Width(), picture.Height());
    dialog.Copy(0, 0, picture, picture.ClientRect(), false, false);
    dialogCaption = caption;
    dialogShown = true;
  }
  void HideDialog() override { dialogShown = false; }

  TSurface shown{1, 1};
  TSurface dialog{1, 1};
  std::string dialogCaption;
  bool dialogShown = false;
  int presents = 0;
  TRecordedCursor cursor;
};

class MainWindowTest : public KernelFixture {
 protected:
  MainWindowTest() {
    startProject(NewSystem());
    graphics = TGraphics::Of(*system);
    graphics->Screen.CreateBackBuffer();
    player = std::make_unique<TPlayer>(*system, *graphics, clock);
    main = std::make_unique<TMainWindow>(window, *system, *player, Devices().InputBox, nullptr);
  }
  ~MainWindowTest() override {
    main.reset();
    player.reset();
  }
  TInputDevices& Devices() { return static_cast<TNativeLibrary&>(*system->Natives).Input(); }
  void Passes(int n) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(TFrameLoop::kStepMs);
      player->Pass();
    }
  }
  // A left click at a point of the window's picture.
  void Click(int32_t x, int32_t y) {
    main->MousePressed(x, y, true, false, false);
    main->MouseReleased(x, y, false);
  }
  // The index of the item whose caption begins with `caption`.
  static int IndexOf(const std::vector<TMainWindow::TItem>& items, const std::string& caption) {
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].Caption.rfind(caption, 0) == 0) return static_cast<int>(i);
    ADD_FAILURE() << "no item " << caption;
    return 0;
  }
  // Opens the menu bar's menu `menu` and clicks its item whose caption begins with `item`;
  // with `subItem`, moves onto the item to open its submenu and clicks the submenu's item.
  void ChooseMenuItem(int menu, const std::string& item, const std::string& subItem = "") {
    main->Present();
    const TMainWindow::TMenu& m = main->Menus()[menu];
    Click(m.Left + 2, 5);
    ASSERT_EQ(main->OpenMenu(), menu);
    const int i = IndexOf(m.Items, item);
    TRect r = main->ItemRect(0, i);
    if (!subItem.empty()) {
      main->MouseMoved(r.Left + 5, r.Top + 5, false, false);
      ASSERT_EQ(main->OpenSubmenu(), i);
      r = main->ItemRect(1, IndexOf(m.Items[i].Sub, subItem));
      main->MouseMoved(r.Left + 5, r.Top + 5, false, false);
      EXPECT_EQ(main->OpenSubmenu(), i);  // still open over its own items
    }
    Click(r.Left + 5, r.Top + 5);
    EXPECT_EQ(main->OpenMenu(), TMainWindow::kNone);
  }

  TSimulatedClock clock;
  TGraphics* graphics = nullptr;
  std::unique_ptr<TPlayer> player;
  TRecordingWindow window;
  std::unique_ptr<TMainWindow> main;
  static constexpr int32_t kTop = TMainWindow::kMenuBarHeight;
};

TEST_F(MainWindowTest, TheGameAreaSitsBetweenTheMenuBarAndTheStatusBar) {
  ASSERT_TRUE(player->OpenClassPage(
      FromPosixPath(std::string(KELVO_FIXTURES) + "/play/Clicker.kelvo"), false))
      << Boxes();
  Passes(2);
  const TSurface& shown = window.shown;
  ASSERT_EQ(shown.Width(), 560);
  ASSERT_EQ(shown.Height(), kTop + 384 + 19);
  EXPECT_EQ(shown.Pixel(500, 5), kFaceColour);           // the menu bar
  EXPECT_EQ(shown.Pixel(100, kTop + 50), 0x0000FFu);      // the game's square
  EXPECT_EQ(shown.Pixel(300, kTop + 300), 1118481u);      // its background
  // The status bar: three sunken panels of width 50, then the bare bar.
  const int32_t bar = kTop + 384;
  for (int32_t left : {0, 50, 100}) {
    EXPECT_EQ(shown.Pixel(left + 10, bar + 2), kShadowColour) << left;
    EXPECT_EQ(shown.Pixel(left + 10, bar + 10), kFaceColour) << left;
  }
  EXPECT_EQ(shown.Pixel(200, bar + 2), kFaceColour);

  // A click in the game area reaches the game at game coordinates; one on the bars does not.
  printed.clear();
  Click(100, kTop + 50);
  Click(100, 5);
  Click(400, bar + 5);
  ASSERT_EQ(printed.size(), 1u) << Boxes();
  EXPECT_EQ(printed[0], "mouseDown 100,50,1,0");
}

TEST_F(MainWindowTest, LogLinesBlinkTheBusyMarkWhileItIsOn) {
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

TEST_F(MainWindowTest, TheOptionsMenuHidesTheStatusBarAndChoosesTheDrawMode) {
  system->Boot.SystemReady = true;
  ChooseMenuItem(1, "ステータスバー");
  EXPECT_FALSE(graphics->Screen.StatusBarVisible());
  EXPECT_EQ(system->Settings.getSetting("statusBar"), "0");
  EXPECT_EQ(graphics->Screen.GameHeight(), 384);
  EXPECT_EQ(window.shown.Height(), kTop + 384);

  ChooseMenuItem(1, "描画方法", "&B");
  EXPECT_EQ(graphics->Screen.DrawMode(), TDrawMode::B);
  ChooseMenuItem(1, "描画方法", "&C");
  EXPECT_EQ(graphics->Screen.DrawMode(), TDrawMode::C);

  // Clicking "描画方法(&D)" itself opens its submenu and keeps the menu; moving onto another
  // item closes the submenu; a press outside closes the menu.
  main->Present();
  Click(main->Menus()[1].Left + 2, 5);
  const int drawModes = IndexOf(main->Menus()[1].Items, "描画方法");
  const TRect heading = main->ItemRect(0, drawModes);
  Click(heading.Left + 5, heading.Top + 5);
  EXPECT_EQ(main->OpenMenu(), 1);
  EXPECT_EQ(main->OpenSubmenu(), drawModes);
  const TRect other = main->ItemRect(0, IndexOf(main->Menus()[1].Items, "ステータスバー"));
  main->MouseMoved(other.Left + 5, other.Top + 5, false, false);
  EXPECT_EQ(main->OpenSubmenu(), TMainWindow::kNone);
  Click(500, 300);
  EXPECT_EQ(main->OpenMenu(), TMainWindow::kNone);
  EXPECT_EQ(graphics->Screen.DrawMode(), TDrawMode::C);
  // So does Escape.
  Click(main->Menus()[0].Left + 2, 5);
  ASSERT_EQ(main->OpenMenu(), 0);
  main->KeyChanged(0x1B, true);
  EXPECT_EQ(main->OpenMenu(), TMainWindow::kNone);

  ChooseMenuItem(0, "終了");
  EXPECT_TRUE(main->IsClosed());
}

TEST_F(MainWindowTest, ARightClickInDesignModeShowsTheObjectMenu) {
  ASSERT_TRUE(player->OpenClassPage(
      FromPosixPath(std::string(KELVO_FIXTURES) + "/play/Clicker.kelvo"), true))
      << Boxes();
  player->Loop.RunDrawStep();
  main->MousePressed(200, kTop + 100, false, true, true);
  main->MouseReleased(203, kTop + 104, true);
  ASSERT_EQ(main->OpenMenu(), TMainWindow::kObjectMenu);
  const TRect first = main->ItemRect(0, 0);
  EXPECT_EQ(first.Left, 205);  // at the cursor
  EXPECT_EQ(window.shown.Pixel(first.Left + 1, first.Top + 1), kFaceColour);
  // Its items only show: choosing one keeps the menu; a press outside closes it and goes no
  // further.
  Click(first.Left + 5, first.Top + 5);
  EXPECT_EQ(main->OpenMenu(), TMainWindow::kObjectMenu);
  printed.clear();
  main->MousePressed(10, kTop + 10, true, false, false);
  EXPECT_EQ(main->OpenMenu(), TMainWindow::kNone);
  EXPECT_TRUE(printed.empty());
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

TEST_F(MainWindowTest, F3PausesAndResumesTheGameExceptInDesignMode) {
  player->Loop.runSwitch = true;
  main->KeyChanged(0x72, true);
  EXPECT_FALSE(player->Loop.runSwitch);
  EXPECT_TRUE(system->Keys.IsKeyDown(0x72));  // getkey sees it as any key
  main->KeyChanged(0x72, false);
  main->KeyChanged(0x72, true);
  EXPECT_TRUE(player->Loop.runSwitch);
  graphics->Screen.DesignMode = true;
  main->KeyChanged(0x72, true);
  EXPECT_TRUE(player->Loop.runSwitch);
}

TEST_F(MainWindowTest, TheInputBoxWindowTakesTextKeysAndClicks) {
  TFormInput& box = Devices().InputBox;
  main->SyncDialogs();
  EXPECT_FALSE(window.dialogShown);
  box.Open(nullptr, nullptr, nullptr);
  main->SyncDialogs();
  ASSERT_TRUE(window.dialogShown);
  EXPECT_EQ(window.dialogCaption, "入力");
  EXPECT_EQ(window.dialog.Width(), 295);
  EXPECT_EQ(window.dialog.Height(), 72);
  const TRect field = TInputBoxView::kField;
  EXPECT_EQ(window.dialog.Pixel(field.Right - 10, field.Top + 10), kFieldColour);

  // While the input method composes, Enter is its own; the text comes when it is done.
  main->DialogComposition("やまだ");
  main->DialogKey(0x0D);
  EXPECT_TRUE(box.Visible());
  main->DialogText("山田");
  main->DialogKey(0x08);
  main->DialogText("中");
  EXPECT_EQ(box.Text(), SJ("山中"));
  main->DialogKey(0x25);  // left, then Delete
  main->DialogKey(0x2E);
  main->DialogKey(0x24);  // Home
  main->DialogText("大");
  EXPECT_EQ(box.Text(), SJ("大山"));
  main->SyncDialogs();
  // The text shows: ink in the field, left of where the empty field begins.
  bool ink = false;
  for (int32_t x = field.Left + 3; x < field.Left + 30; ++x)
    for (int32_t y = field.Top + 2; y < field.Bottom - 2; ++y)
      ink |= window.dialog.Pixel(x, y) == kTextColour;
  EXPECT_TRUE(ink);
  main->DialogKey(0x0D);
  EXPECT_EQ(box.InputStatus(), 1);
  main->SyncDialogs();
  EXPECT_FALSE(window.dialogShown);

  struct Case {
    const char* how;
    int32_t status;
  };
  for (const Case& c : {Case{"escape", 2}, Case{"ok button", 1}, Case{"cancel button", 2},
                        Case{"close box", 0}}) {
    box.Open(nullptr, nullptr, nullptr);
    main->SyncDialogs();
    const std::string how = c.how;
    if (how == "escape") main->DialogKey(0x1B);
    if (how == "ok button") main->DialogClicked(TInputBoxView::kOkButton.Left + 3, 55);
    if (how == "cancel button") main->DialogClicked(TInputBoxView::kCancelButton.Left + 3, 55);
    if (how == "close box") main->DialogClosed();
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
// the frames presented until the next Shift+F12.
TEST_F(MainWindowTest, F12SavesAScreenshotAndShiftF12RecordsBesideThePage) {
  system->Boot.currentPageFile = dir.system + "\\game.cmml";
  main->Present();
  main->KeyChanged(0x7B, true);
  main->KeyChanged(0x7B, false);
  main->KeyChanged(0x10, true);
  main->KeyChanged(0x7B, true);
  main->Present();
  main->KeyChanged(0x7B, false);
  main->KeyChanged(0x7B, true);
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.HostPath("screenshots")))
    files.push_back(entry.path().extension().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{".gif", ".png"}));
  EXPECT_EQ(logs.back().rfind("recording saved: screenshots/", 0), 0u) << logs.back();
}

}  // namespace
}  // namespace kelvo::testing
