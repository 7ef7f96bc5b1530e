#pragma once
// The main window around the game area (TFormScr's window): the menu bar above the client
// area, the status bar below the game area, the object menu a right click opens in design
// mode, the keys of the menus and of the player, and the player's own windows over it all
// (the input box, the debugger and the analyzer's result, About, the page file dialog, the
// loader's splash, message boxes) — each a display-free class with a thin ImGui view. It
// routes the window's events to ImGui, to the main window's mouse handlers, to the key state
// and to the key table; composes the picture the window shows (the frame the main window last
// presented, with ImGui drawing over it); waits for modal windows while handling events and
// timers, and for the debugger's buttons during a stop; and is the System natives' host with a
// window: closing it ends the program.
//
// Every command is a method named as the window's handler (Exit2Click, H2Click, …), so tests
// call them, choose them from the menus or press their keys, all without a display.
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/AboutWindow.h"
#include "app/Captures.h"
#include "app/Console.h"
#include "app/DebugWindow.h"
#include "app/Debugger.h"
#include "app/FileDialog.h"
#include "app/InputBoxWindow.h"
#include "app/KeyTable.h"
#include "app/LoaderWindow.h"
#include "app/Menus.h"
#include "app/MessageBoxes.h"
#include "app/StatusBar.h"
#include "app/TimeAnaResultWindow.h"
#include "app/Timers.h"
#include "app/ToolWindows.h"
#include "app/Ui.h"
#include "graphics/FormScr.h"
#include "natives/SystemHost.h"
#include "platform/Clock.h"
#include "platform/GameWindow.h"
#include "platform/InputDevices.h"
#include "platform/Surface.h"

namespace kelvo {

class TFormInput;
class TKelvoSystem;
class TPlayer;
class TSoundSystem;

class TMainWindow : public TWindowEvents, public TSystemHost, public TCursor {
 public:
  // The menu bar's height: the game area begins below it.
  static constexpr int32_t kMenuBarHeight = 20;
  // How long a modal window's loop waits for an event before it ticks the timers again.
  static constexpr double kModalWaitMs = 20;
  // During long loads (the busy mark on) the picture is shown at most this often.
  static constexpr double kBusyPresentMs = 30;

  // `sound` may be null: no sound menu item then, and nothing to pump. The timers are the
  // run's; the loader window's timer joins them.
  TMainWindow(TGameWindow& window, TKelvoSystem& system, TPlayer& player, TFormInput& inputBox,
              TSoundSystem* sound, TClock& clock, TTimers& timers);
  ~TMainWindow() override;
  TMainWindow(const TMainWindow&) = delete;
  TMainWindow& operator=(const TMainWindow&) = delete;

  // Composes the picture (the menu bar, the frame the main window last presented, the
  // status bar, the player's windows) and shows it. The main window's flips come here.
  void Present();
  // Ticks the timers on the clock.
  void Tick();
  // Handles the window's events until none is waiting (or until `timeoutMs` passed without
  // one), then shows the picture when the events changed what the player's windows show.
  // Answers whether any event came.
  bool HandleEvents(double timeoutMs);
  // Runs the main window's own loop (events, timers, the picture) until `open` answers false
  // or the window closes: how a modal window is waited for.
  void RunModal(const std::function<bool()>& open);

  const TSurface& Picture() const { return picture_; }
  TUi& Ui() { return ui_; }
  // Whether the window was closed (by the user, the "終了(&X)" item or a script).
  bool IsClosed() const { return closed_; }
  // The caption: the project's title and version (or "Kelvo System"), followed by the pause
  // while the status bar, which otherwise shows it, is hidden.
  void SetCaption(const std::string& utf8);
  const std::string& ShownCaption() const { return shownCaption_; }

  // ---- Commands of the menus and keys ----
  void Exit2Click() { closed_ = true; }
  void SoundOptClick();
  void Draw_AClick(TDrawMode mode);
  void B1Click();
  // Help: the project's help file, a document of the game's folder or a web address.
  void H2Click();
  // The maker's web page.
  void KelvoT1Click();
  void About1Click();
  // F3: pauses or resumes the game (the run switch), except while booting or designing.
  void P1Click();
  // F12: a screenshot of the game area; Shift+F12: a recording starts or ends. What became of
  // it shows in the status bar and the log.
  void CaptureKey(bool recording);
  // Ctrl+F11: shows or hides the console.
  void ConsoleKey();
  // Ctrl+F10: the debugger window, except while booting.
  void D2Click();
  void FormActivate();
  void FormDeactivate();
  void FormClose();
  // Whether F3 paused the game and it has not been resumed since.
  bool Paused() const;

  // The client area with the menu bar, in picture pixels.
  TRect ClientRect() const {
    return {0, 0, screen_.ClientWidth(), GameTop() + screen_.ClientHeight()};
  }
  // The loader window as the application creates it: centred over the main window, shown.
  void ShowLoaderWindow() {
    loader_.FormCreate(ClientRect());
    loader_.FormShow();
  }

  // ---- The loader window's Open command ----
  // Opens the page the start named (the system's pending page), or else one chosen with the
  // page file dialog; a missing file is created from the empty page template. Answers
  // whether a page was opened and its classes compiled.
  bool OpenPage(bool design);

  // ---- Message boxes and the console ----
  // The system's reports go to `next` (standard error, the log) and the console from now on,
  // and a box then waits in the window until it is closed; print lines go to the console too.
  void TakeSystemMessages(Reporter::Sink next);
  // Shows the text (Shift-JIS) in a modal message box and returns once it is closed,
  // handling events and timers meanwhile. Once the window is closed nothing waits. The
  // system's reports come here through the report sink of a window run.
  void WaitForMessageBox(const std::string& text);
  // A message of the window itself, shown in a box as above. Once the window takes the
  // system's reports it leaves as one of them (to standard error, the log and the console);
  // before that it is written to standard error only.
  void ShowMessage(const std::string& text);
  // Opens what a game names (its help file, its web address) when the address policy lets
  // it, else tells the user why not.
  void OpenForGame(const std::string& target);
  // The desktop's opener: gets a web address or a file's path (UTF-8), answers whether it
  // started. ShellOpen (xdg-open); tests put their own.
  std::function<bool(const std::string&)> Opener;

  // The log line's keep-alive in a window run: window events during the boot, the busy mark,
  // and the loader window's timer (with its picture).
  void KeepAlive();

  // ---- Parts, for the run and for tests ----
  const std::vector<TMenu>& Menus() const { return menus_; }
  const TMenu& ObjectMenu() const { return objectMenu_; }
  TKeyTable& Keys() { return keys_; }
  TStatusBar& StatusBar() { return statusBar_; }
  TCaptureKeys& Captures() { return captures_; }
  TConsole& Console() { return console_; }
  TLoaderWindow& Loader() { return loader_; }
  TAboutWindow& About() { return about_; }
  TMessageBoxes& MessageBoxes() { return messages_; }
  TFileDialog& FileDialog() { return fileDialog_; }
  TToolWindows& Windows() { return windows_; }
  TInputBoxWindow& InputBox() { return inputBox_; }
  TFormDebug& DebugWindow() { return debugWindow_; }
  TFormTimeAnaResult& TimeAnaResult() { return timeAnaResult_; }

  // Where the menus were drawn in the last frame, in picture pixels: the titles on the bar,
  // the items of the open menu (-1 when none is open; kObjectMenu for the object menu) and
  // of its open submenu.
  static constexpr int kObjectMenu = -2;
  struct TMenuLayout {
    std::vector<TRect> Titles;
    int Open = -1;
    std::vector<TRect> Items;
    int OpenSub = -1;  // the item whose submenu is open
    std::vector<TRect> SubItems;
  };
  const TMenuLayout& MenuLayout() const { return layout_; }
  // The status bar's top, in picture pixels, and each panel's rectangle in the last frame.
  const std::vector<TRect>& PanelRects() const { return panelRects_; }

  // ---- TWindowEvents ----
  void KeyChanged(int virtualKey, bool down) override;
  void KeyTyped(int virtualKey) override;
  void TextTyped(const std::string& utf8) override;
  void TextComposing(const std::string& utf8) override;
  void MouseMoved(int32_t x, int32_t y, bool left, bool right) override;
  void MousePressed(int32_t x, int32_t y, bool left, bool right, bool rightButton) override;
  void MouseReleased(int32_t x, int32_t y, bool rightButton) override;
  void MouseWheel(int32_t notches) override;
  void Closed() override { closed_ = true; }
  void ApplicationActive(bool active) override;

  // ---- TSystemHost ----
  void CloseMainWindow() override { closed_ = true; }
  void OpenUrl(const std::string& url) override;

  // ---- TCursor: client coordinates, below the menu bar ----
  bool CursorPosition(int32_t& x, int32_t& y) override;
  void MoveCursor(int32_t x, int32_t y) override;
  void ShowCursor(bool visible) override { window_.ShowCursor(visible); }

 private:
  void BuildMenus();
  void BindKeys();
  // Attaches or removes the object menu's keys (shown beside its items while attached).
  void AttachObjectMenuKeys(bool attached);
  // The views of the menu bar, the status bar and the object menu (MainWindowView.cpp).
  void DrawMainWindow();
  void DrawMenuBar();
  void DrawItems(const std::vector<TMenuItem>& items, std::vector<TRect>* rects, bool sub);
  void DrawStatusBar();
  void DrawObjectMenu();
  // The maker's page: the configured address, opened as it is.
  void OpenMakerPage();
  // Hands `opened` (UTF-8: a web address or a host path) to the opener; tells the user, naming
  // `shown`, when it did not start.
  void Open(const std::string& opened, const std::string& shown);
  void UpdatePause();
  // One turn of the main window's loop while a debugger stop holds the game; the window
  // closing ends the stop and the game.
  void WaitDuringStop();
  int32_t GameTop() const { return kMenuBarHeight; }
  bool InGame(int32_t x, int32_t y) const;
  bool UiTakesMouse(int32_t x, int32_t y) const;
  bool MenuOpen() const { return layout_.Open != -1; }

  TGameWindow& window_;
  TKelvoSystem& system_;
  TPlayer& player_;
  TFormScr& screen_;
  TSoundSystem* sound_;
  TClock& clock_;
  TTimers& timers_;
  TUi ui_;
  std::vector<TMenu> menus_;
  TMenu objectMenu_;
  TKeyTable keys_;
  TStatusBar statusBar_;
  TCaptureKeys captures_;  // a recording takes each frame presented
  TConsole console_;
  TToolWindows windows_;
  TInputBoxWindow inputBox_;
  TAboutWindow about_;
  TFileDialog fileDialog_;
  TLoaderWindow loader_;
  TMessageBoxes messages_;
  TDebugger debugger_;
  TFormDebug debugWindow_{debugger_};
  TFormTimeAnaResult timeAnaResult_;

  TSurface picture_{1, 1};
  TMenuLayout layout_;
  std::vector<TRect> panelRects_;
  // What the next frame does to the menus: open a menu of the bar (its index), open the
  // object menu at the mouse, close whatever is open.
  int openMenuRequest_ = -1;
  bool objectMenuRequest_ = false;
  bool closeMenusRequest_ = false;
  bool uiChanged_ = false;  // events went to the player's windows since the last picture
  double lastPresentMs_ = -1e9;
  int32_t lastX_ = 0, lastY_ = 0;  // the mouse, in picture pixels
  bool gameDrag_ = false;          // a button went down in the game area and is held
  bool uiDrag_ = false;            // a button went down on the player's windows and is held
  bool closed_ = false;
  bool takesMessages_ = false;  // the system's reports come to the window (TakeSystemMessages)
  std::set<int> modifiers_;     // Shift, Ctrl and Alt as they are held
  std::set<int> keptFromGame_;  // keys whose press the key table kept from the game
  bool pausedByKey_ = false;
  std::string caption_ = "Kelvo System";
  std::string shownCaption_;
};

}  // namespace kelvo
