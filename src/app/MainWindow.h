#pragma once
// The main window around the game area, drawn by the player itself: the menu bar above the
// client area ("ファイル(&F)", "オプション(&O)"), the status bar of 19 pixels with three empty
// panels of width 50 below the game area, the object menu that a right click opens in design
// mode, the input box's window, the cursor in client coordinates, and the window's events
// routed to the main window's handlers (TFormScr), the key state and the input box; log lines
// blink the busy mark while a page loads. It is also the System natives' host with a window:
// closing it ends the program.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/Captures.h"
#include "app/InputBoxView.h"
#include "natives/SystemHost.h"
#include "platform/Clock.h"
#include "platform/Fonts.h"
#include "platform/GameWindow.h"
#include "platform/InputDevices.h"
#include "platform/Surface.h"

namespace kelvo {

class TFormScr;
class TFormInput;
class TKelvoSystem;
class TPlayer;
class TSoundSystem;

class TMainWindow : public TWindowEvents, public TSystemHost, public TCursor {
 public:
  static constexpr int32_t kMenuBarHeight = 20;
  static constexpr int32_t kPanelWidth = 50;
  static constexpr int32_t kPanels = 3;
  static constexpr int32_t kItemHeight = 20;

  // `sound` may be null (no sound menu item then).
  TMainWindow(TGameWindow& window, TKelvoSystem& system, TPlayer& player, TFormInput& inputBox,
              TSoundSystem* sound);
  ~TMainWindow() override;
  TMainWindow(const TMainWindow&) = delete;
  TMainWindow& operator=(const TMainWindow&) = delete;

  // Composes the window's picture (menu bar, the frame the main window last presented, the
  // status bar when it shows, an open menu) and shows it. The main window's flips come here.
  void Present();
  // Shows or hides the input box's window as the box is open or closed.
  void SyncDialogs() { inputView_.Sync(window_); }
  const TSurface& Picture() const { return picture_; }

  // Whether the window was closed (by the user, the "終了(&X)" item or a script).
  bool IsClosed() const { return closed_; }

  // ---- TWindowEvents ----
  void KeyChanged(int virtualKey, bool down) override;
  void MouseMoved(int32_t x, int32_t y, bool left, bool right) override;
  void MousePressed(int32_t x, int32_t y, bool left, bool right, bool rightButton) override;
  void MouseReleased(int32_t x, int32_t y, bool rightButton) override;
  void Closed() override { closed_ = true; }
  void ApplicationActive(bool active) override;
  void DialogKey(int virtualKey) override { inputView_.Key(virtualKey); }
  void DialogText(const std::string& utf8) override { inputView_.Text(utf8); }
  void DialogComposition(const std::string& utf8) override { inputView_.Composition(utf8); }
  void DialogClicked(int32_t x, int32_t y) override { inputView_.Clicked(x, y); }
  void DialogClosed() override { inputView_.Closed(); }

  // ---- TSystemHost ----
  void CloseMainWindow() override { closed_ = true; }
  void OpenUrl(const std::string& url) override;

  // ---- TCursor: client coordinates, below the menu bar ----
  bool CursorPosition(int32_t& x, int32_t& y) override;
  void MoveCursor(int32_t x, int32_t y) override;
  void ShowCursor(bool visible) override { window_.ShowCursor(visible); }

  // ---- Menus ----
  struct TItem {
    std::string Caption;  // UTF-8, "&" before the access key, a tab before the keys shown
    std::function<void()> Click;    // empty: the item only shows (greyed)
    std::function<bool()> Checked;  // empty: no check mark
    std::vector<TItem> Sub;         // a submenu, opened from the item
  };
  struct TMenu {
    std::string Caption;
    std::vector<TItem> Items;
    int32_t Left = 0, Right = 0;  // its title on the menu bar
  };
  // The menu open: an index into the menu bar's menus, kObjectMenu for the object menu, or
  // kNone; and the item of it whose submenu shows, or kNone.
  static constexpr int kNone = -1;
  static constexpr int kObjectMenu = -2;
  int OpenMenu() const { return open_; }
  int OpenSubmenu() const { return sub_; }
  const std::vector<TMenu>& Menus() const { return menus_; }
  // The rectangle of item i of the open menu (level 0) or of its open submenu (level 1), in
  // picture coordinates.
  TRect ItemRect(int level, int i) const;

 private:
  // The items shown at a level (0 the open menu, 1 its open submenu); nullptr when none.
  const std::vector<TItem>* Items(int level) const;
  void DrawMenuBar();
  void DrawMenuTitles(TSurface& bar);
  void DrawStatusBar(int32_t top);
  void DrawOpenMenu();
  void DrawItems(int level);
  // The level and item of the open menus under the point; level -1 when none.
  std::pair<int, int> ItemAt(int32_t x, int32_t y) const;
  // The mouse over an item: it lights, and an item with a submenu opens it.
  void Hover(int32_t x, int32_t y);
  // A press or release while a menu is open, or on the menu bar: true when the menus took it.
  bool MenuPress(int32_t x, int32_t y);
  bool MenuRelease(int32_t x, int32_t y);
  void OpenObjectMenu();
  int32_t GameTop() const { return kMenuBarHeight; }
  bool InGame(int32_t x, int32_t y) const;

  TGameWindow& window_;
  TKelvoSystem& system_;
  TPlayer& player_;
  TFormScr& screen_;
  mutable TFontRenderer fonts_;  // measuring opens fonts
  TInputBoxView inputView_;
  TCaptureKeys captures_;  // F12 and Shift+F12; a recording takes each frame presented
  TRealClock captureClock_;
  std::vector<TMenu> menus_;
  TMenu objectMenu_;
  int open_ = kNone;
  int sub_ = kNone;
  std::pair<int, int> hover_{-1, -1};  // the level and item lit
  int32_t menuLeft_ = 0, menuTop_ = 0;  // where the open menu's box begins
  int32_t lastX_ = 0, lastY_ = 0;       // the last mouse position, in picture coordinates
  bool gameDrag_ = false;               // a button went down in the game area and is held
  bool closed_ = false;
  TSurface picture_{1, 1};
  TSurface menuBar_{1, 1};
  int menuBarOpen_ = kNone;
};

}  // namespace kelvo
