/*
 * Hosts the player's main window. At construction it binds keys, builds menus, stacks the tool
 * windows, and wires the system, screen, debugger and loader callbacks to itself; the destructor
 * clears the hooks it set on the system, screen and player. Input arriving through the window's
 * event pump reaches the key, text and mouse handlers, which route it either to the ImGui layer or
 * to the game's screen and key state. Any change to the UI sets uiChanged_, and Present composes
 * the game frame below GameTop() rows, draws the UI over it and hands the result to the window.
 * Modal waits for the file dialog, message boxes and debugger stops spin on events and timers
 * until their window closes or the main window is closed.
 */
#include "app/MainWindow.h"

#include <algorithm>

#include "app/MakerPage.h"
#include "app/OpenPolicy.h"
#include "app/Player.h"
#include "graphics/Graphics.h"
#include "natives/InputNatives.h"
#include "platform/Files.h"
#include "platform/ImageFile.h"
#include "platform/Paths.h"
#include "platform/ShellOpen.h"
#include "platform/ShiftJis.h"
#include "platform/TerminalText.h"
#include "resources/KelvoSystem.h"
#include "sound/SoundSystem.h"
#include "platform/Texts.h"

namespace kelvo {

namespace {

// Windows virtual-key codes; the three modifiers are the keys KeyChanged tracks in modifiers_.
constexpr int kShift = 0x10, kControl = 0x11, kAlt = 0x12, kEscape = 0x1B;
constexpr int kF1 = 0x70, kF2 = 0x71, kF3 = 0x72, kF9 = 0x78, kF10 = 0x79, kF11 = 0x7A, kF12 = 0x7B,
              kEnter = 0x0D, kDelete = 0x2E;
// The splash picture of the loader window, made by the build from its pixel-art text.
constexpr const char* kSplashFile = "Kernel\\splash.png";
// Shown in the pause panel, and appended to the caption when the status bar is hidden.
constexpr const char* kPausedText = Caption(TText::StatusPaused);

// A missing file and an undecodable file both give nullptr, which the loader takes as no picture.
std::shared_ptr<const TSurface> LoadPicture(const std::string& path) {
  if (!FileExists(path)) return nullptr;
  try {
    return LoadImageFile(path);
  } catch (const std::exception&) {
    return nullptr;  // a picture that does not load leaves the window white
  }
}

}  // namespace

TMainWindow::TMainWindow(TGameWindow& window, TKelvoSystem& system, TPlayer& player,
                         TFormInput& inputBox, TSoundSystem* sound, TClock& clock, TTimers& timers)
    : window_(window),
      system_(system),
      player_(player),
      screen_(TGraphics::Of(system)->Screen),
      sound_(sound),
      clock_(clock),
      timers_(timers),
      captures_(system, screen_),
      inputBox_(inputBox),
      about_(system),
      loader_(
          clock, [&system] { return system.Boot.SystemReady; },
          [&player] { player.Loop.runSwitch = true; }),
      debugger_(system, player),
      timeAnaResult_(system.Tm1) {
  // Keys are bound before the menus are built, because BuildMenus reads the help chord through
  // keys_.Named and attaches the object menu's keys.
  BindKeys();
  BuildMenus();
  // Drawn in this order; later windows stay above earlier ones.
  windows_.Add(console_);
  windows_.Add(inputBox_);
  windows_.Add(debugWindow_);
  windows_.Add(timeAnaResult_);
  windows_.Add(about_);
  windows_.Add(fileDialog_);
  windows_.Add(loader_);
  windows_.Add(messages_);

  // A missing opener and a failing opener both end in a message in Open.
  Opener = ShellOpen;
  inputBox_.Clipboard = [this] { return window_.ClipboardText(); };
  // The input box learns about Ctrl from modifiers_, the set that KeyChanged keeps.
  inputBox_.CtrlHeld = [this] { return modifiers_.count(kControl) > 0; };
  about_.OpenMakerPage = [this] { OpenMakerPage(); };
  about_.OpenGameAddress = [this](const std::string& address) { OpenForGame(address); };
  loader_.OpenMakerPage = [this] { OpenMakerPage(); };
  // The splash path is resolved against the program's folder.
  loader_.SetPicture(LoadPicture(ResolvePath(kSplashFile, system.ProgramDir())));
  // The loader's timer joins the shared timers so that Tick drives it; the destructor removes it
  // again.
  timers_.Add(loader_.Timer1());

  // A debugger stop shows the debugger window and runs this window's loop until a button
  // lets the game go on; the analyzer's Stop shows its result.
  debugger_.OnShow = [this] {
    debugWindow_.Show();
    uiChanged_ = true;
  };
  debugger_.OnStop = [this](TDebugger::TStopKind) { debugWindow_.Stopped(); };
  // Each call makes a single pass of events and timers (see WaitDuringStop).
  debugger_.WaitForCommand = [this] { WaitDuringStop(); };
  debugger_.OnLoaderFile = [this](const std::string& file) { loader_.Caption = file; };
  debugWindow_.Tell = [this](const std::string& text) { ShowMessage(text); };
  system.Tm1.OnShowResult = [this] {
    timeAnaResult_.Show();
    uiChanged_ = true;
  };

  screen_.PopupObjectMenu = [this] {
    objectMenuRequest_ = true;
    uiChanged_ = true;
  };
  // Every flip of the game screen presents the whole window, UI included.
  screen_.Flip = [this] { Present(); };
  // While the loader shows, it is the loader that starts the game.
  player_.HoldStart = [this] { return loader_.Visible(); };
  // Showing the loader again goes through FormShow, which resets its bar and its timing.
  player_.ShowLoaderWindowHook = [this] { loader_.FormShow(); };
  SetCaption("Kelvo System");
}

// Clears the callbacks capturing this that it set on the system, the screen and the player.
TMainWindow::~TMainWindow() {
  timers_.Remove(loader_.Timer1());
  system_.Tm1.OnShowResult = nullptr;
  screen_.PopupObjectMenu = nullptr;
  screen_.Flip = nullptr;
  player_.HoldStart = nullptr;
  player_.ShowLoaderWindowHook = nullptr;
}

void TMainWindow::BuildMenus() {
  TFormScr& screen = screen_;
  TMenu file{Caption(TText::MenuFile),
             {{Caption(TText::MenuExit), "", [this] { Exit2Click(); }, {}, {}, {}}}};
  TMenu options{Caption(TText::MenuOptions), {}};
  // Without a sound system the Sound item is left out altogether.
  if (sound_)
    options.Items.push_back({Caption(TText::MenuSound),
                             "",
                             [this] { SoundOptClick(); },
                             [this] { return sound_->SoundEnabled; },
                             {},
                             {}});
  TMenuItem drawModes{Caption(TText::MenuDrawMode), "", {}, {}, {}, {}};
  const std::pair<const char*, TDrawMode> modes[] = {{Caption(TText::MenuDrawModeA), TDrawMode::A},
                                                     {Caption(TText::MenuDrawModeB), TDrawMode::B},
                                                     {Caption(TText::MenuDrawModeC), TDrawMode::C}};
  // Each draw-mode item captures its own mode by value, so the three clicks and the three checks
  // stay distinct.
  for (const auto& [caption, mode] : modes)
    drawModes.Sub.push_back({caption,
                             "",
                             [this, mode] { Draw_AClick(mode); },
                             [&screen, mode] { return screen.DrawMode() == mode; },
                             {},
                             {}});
  options.Items.push_back(drawModes);
  options.Items.push_back({Caption(TText::MenuStatusBar),
                           "",
                           [this] { B1Click(); },
                           [&screen] { return screen.StatusBarVisible(); },
                           {},
                           {}});
  // The Help item's shortcut text is read from the bound chord, which requires "help" to be bound
  // first.
  TMenu help{Caption(TText::MenuHelp),
             {{Caption(TText::MenuHelp),
               ChordText(keys_.Named("help")->Chord),
               [this] { H2Click(); },
               {},
               {},
               {}},
              {Caption(TText::MenuHomePage), "", [this] { KelvoT1Click(); }, {}, {}, {}},
              {TMenuItem::kSeparator, "", {}, {}, {}, {}},
              {"&About..",
               "",
               [this] { About1Click(); },
               {},
               [this] { return !system_.Boot.Booting; },
               {}}}};
  menus_ = {file, options, help};
  // The object menu's commands belong to the editor; here they only show.
  objectMenu_ = {"",
                 {{Caption(TText::MenuCopy), "", {}, {}, {}, {}},
                  {Caption(TText::MenuCut), "", {}, {}, {}, {}},
                  {Caption(TText::MenuPaste), "", {}, {}, {}, {}},
                  {Caption(TText::MenuDelete), "", {}, {}, {}, {}}}};
  // Starts attached, so the object menu shows its shortcuts before the first activation event.
  AttachObjectMenuKeys(true);
}

void TMainWindow::BindKeys() {
  // TKeyChord's fields run Key, Ctrl, Shift, Alt: {kF10, true} is Ctrl+F10, {kF12, false, true} is
  // Shift+F12, and {kEnter, false, false, true} is Alt+Enter.
  keys_.Bind({kF1}, "help", [this] { H2Click(); });
  keys_.Bind({kF3}, "pause", [this] { P1Click(); });
  keys_.Bind({kF10, true}, "debugger", [this] { D2Click(); });
  keys_.Bind({kF11, true}, "console", [this] { ConsoleKey(); });
  keys_.Bind({kF12}, "screenshot", [this] { CaptureKey(false); });
  keys_.Bind({kF12, false, true}, "gif-recording", [this] { CaptureKey(true); });
  // KeepFromGame keeps the press and release of Alt+Enter out of the game's key state (see
  // KeyChanged).
  keys_
      .Bind({kEnter, false, false, true}, "fullscreen",
            [this] { window_.SetFullscreen(!window_.Fullscreen()); })
      .KeepFromGame = true;
  // The hidden run menu's "最初から実行(&R)" and "停止(&S)": nothing in the player.
  keys_.Bind({kF9}, "run-from-start");
  // Bound without an action: the table finds the key, nothing runs, and the press still reaches
  // the game's key state.
  keys_.Bind({kF2}, "stop");
  // The object menu's keys, in the order of its items, attached while the main window is
  // active.
  const std::pair<TKeyChord, const char*> objectKeys[] = {{{'C', true}, "object-copy"},
                                                          {{'X', true}, "object-cut"},
                                                          {{'V', true}, "object-paste"},
                                                          {{kDelete}, "object-delete"}};
  // Bound in the order of the menu's items, which AttachObjectMenuKeys relies on to pair them.
  for (const auto& [chord, name] : objectKeys) keys_.Bind(chord, name);
}

// Walks the bindings in insertion order and pairs the n-th "object-" binding with the n-th object
// menu item. Detaching also blanks that item's shortcut text; bindings beyond the item count only
// change Attached.
void TMainWindow::AttachObjectMenuKeys(bool attached) {
  size_t item = 0;
  for (TKeyBinding& b : keys_.Bindings()) {
    if (b.Name.rfind("object-", 0) != 0) continue;
    b.Attached = attached;
    if (item < objectMenu_.Items.size())
      objectMenu_.Items[item++].Keys = attached ? ChordText(b.Chord) : "";
  }
}

// ---- Presenting ----

void TMainWindow::Present() {
  // The picture is the game's client area plus GameTop() rows above it. The surface is reallocated
  // only when that size changes, then cleared, and the presented frame is copied in at GameTop().
  const int32_t width = screen_.ClientWidth(), gameHeight = screen_.GameHeight();
  const int32_t height = GameTop() + screen_.ClientHeight();
  if (picture_.Width() != width || picture_.Height() != height) picture_ = TSurface(width, height);
  picture_.Fill(0);
  picture_.Copy(0, GameTop(), screen_.PresentedFrame(), TRect{0, 0, width, gameHeight}, false,
                false);
  // Caption and pause panel are brought up to date before the UI draws them.
  UpdatePause();
  ui_.Frame(picture_, clock_.NowMs(), [this] { DrawMainWindow(); });
  window_.Present(picture_, width, height);
  captures_.AfterPass(clock_.NowMs());
  // The input method works for the input box, and for ImGui's own fields while one is edited.
  if (ui_.EditingText())
    window_.SetTextInput(true, ui_.TextCaret());
  else
    window_.SetTextInput(inputBox_.IsOpen() && !windows_.AnyModalOpen(), inputBox_.Caret());
  window_.SetHandPointer(ui_.WantsHandPointer());
  // lastPresentMs_ times the kBusyPresentMs redraws of Tick and KeepAlive; uiChanged_ is cleared
  // because this frame shows every change so far.
  lastPresentMs_ = clock_.NowMs();
  uiChanged_ = false;
}

// Runs due timers, the loader's included, and then presents if anything changed. While a tool
// window or popup is open, it forces a redraw at least every kBusyPresentMs so moving parts such
// as the splash bar advance.
void TMainWindow::Tick() {
  const double now = clock_.NowMs();
  timers_.Tick(now);
  // The player's windows are drawn again now and then while one shows (the splash's bar).
  if ((windows_.AnyOpen() || ui_.AnyPopupOpen()) && now - lastPresentMs_ >= kBusyPresentMs)
    uiChanged_ = true;
  if (uiChanged_) Present();
}

// The first Present lets the UI see the pumped input and queue commands; after those commands run,
// the second shows their effects.
bool TMainWindow::HandleEvents(double timeoutMs) {
  const bool any = window_.PumpEvents(*this, timeoutMs);
  if (uiChanged_) Present();
  // Commands chosen in that picture run now, outside the drawing.
  for (const std::function<void()>& command : ui_.TakeLater()) {
    command();
    uiChanged_ = true;
  }
  if (uiChanged_) Present();
  return any;
}

// Presents before and after the loop so the modal window appears and vanishes at once; closing the
// main window ends the wait even while the modal is still open.
void TMainWindow::RunModal(const std::function<bool()>& open) {
  Present();
  while (open() && !closed_) {
    HandleEvents(kModalWaitMs);
    Tick();
  }
  Present();
}

void TMainWindow::SetCaption(const std::string& utf8) {
  caption_ = utf8;
  messages_.Caption = utf8;
  UpdatePause();
}

// A running loop clears the key pause, so the paused state shows only while a stop made by F3
// lasts. The window's caption is set only when its text changes.
void TMainWindow::UpdatePause() {
  if (player_.Loop.runSwitch) pausedByKey_ = false;
  const bool paused = Paused();
  statusBar_.SetText(TStatusBar::kPausePanel, paused ? kPausedText : "");
  // Without the status bar the caption tells it.
  const std::string caption =
      paused && !screen_.StatusBarVisible() ? caption_ + " - " + kPausedText : caption_;
  if (caption != shownCaption_) {
    shownCaption_ = caption;
    window_.SetCaption(caption);
  }
}

// ---- Commands ----

void TMainWindow::SoundOptClick() {
  if (sound_) sound_->SetSoundEnabled(!sound_->SoundEnabled);
}

void TMainWindow::Draw_AClick(TDrawMode mode) { screen_.Draw_AClick(mode); }

void TMainWindow::B1Click() { screen_.B1Click(); }

void TMainWindow::H2Click() {
  const std::string& help = system_.Projects.helpFile;
  // Without a help file, or with one that is missing, nothing happens.
  if (help.empty() || (!IsWebAddress(help) && !FileExists(help))) return;
  OpenForGame(help);
}

void TMainWindow::KelvoT1Click() { OpenMakerPage(); }

void TMainWindow::About1Click() {
  if (!system_.Boot.Booting) about_.Show();
}

// Ignored while booting or in design mode. The key toggles runSwitch, and pausedByKey_ records
// that this key stopped the loop, so a loop stopped any other way does not show as paused.
void TMainWindow::P1Click() {
  if (system_.Boot.Booting || screen_.DesignMode) return;
  TFrameLoop& loop = player_.Loop;
  loop.runSwitch = !loop.runSwitch;
  pausedByKey_ = !loop.runSwitch;
  UpdatePause();
}

void TMainWindow::D2Click() {
  if (system_.Boot.Booting) return;
  debugWindow_.Show();
  uiChanged_ = true;
}

// One pass per call; once the main window is closed, the debugger is asked to quit instead.
void TMainWindow::WaitDuringStop() {
  if (!closed_) {
    if (uiChanged_) Present();  // the window the stop showed, before waiting
    HandleEvents(kModalWaitMs);
    Tick();
  }
  if (closed_) debugger_.RequestQuit();
}

void TMainWindow::ConsoleKey() {
  console_.Toggle();
  uiChanged_ = true;
}

// The capture's answer goes into the status bar's capture panel.
void TMainWindow::CaptureKey(bool recording) {
  statusBar_.SetText(TStatusBar::kCapturePanel, captures_.Key(recording, clock_.NowMs()));
  uiChanged_ = true;
}

bool TMainWindow::Paused() const { return pausedByKey_ && !player_.Loop.runSwitch; }

void TMainWindow::FormActivate() { AttachObjectMenuKeys(true); }

void TMainWindow::FormDeactivate() { AttachObjectMenuKeys(false); }

// Marks the loader and the screen as closing and tells the sound system.
void TMainWindow::FormClose() {
  loader_.FormClose();
  screen_.LoaderClosing = true;
  if (sound_) sound_->CloseMainWindow();
}

// Refused while the debugger is stopped.
bool TMainWindow::OpenPage(bool design) {
  if (system_.Vm.RunState().DebugStopped) {
    ShowMessage(Say(TText::StopDebuggerFirst));
    return false;
  }
  // A pending page skips the dialog; otherwise the file dialog runs modally and an empty name
  // means cancelled.
  std::string file = system_.Boot.pendingPage;
  if (file.empty()) {
    fileDialog_.Title = Caption(TText::OpenFileTitle);
    fileDialog_.Execute(CurrentDir());
    RunModal([this] { return fileDialog_.IsOpen(); });
    file = fileDialog_.FileName();
    if (file.empty()) return false;  // cancelled
  }
  // Cleared before opening, so the next call asks again unless the page is set anew.
  system_.Boot.pendingPage.clear();
  loader_.Caption = file;
  // A class source runs as the one object of an empty page.
  if (LowerCaseSjis(ExtractFileExt(file)) == ".kelvo") return player_.OpenClassPage(file, design);
  return system_.Projects.OpenPage(file, design);
}

// ---- Message boxes and opening ----

void TMainWindow::TakeSystemMessages(Reporter::Sink next) {
  // From here on, ShowMessage goes through the system's message sink instead of stderr.
  takesMessages_ = true;
  // Each report goes first to the previous sink and then to the console; a report flagged Box also
  // blocks in a modal message box.
  system_.Messages.SetSink([this, next = std::move(next)](const TReport& report) {
    if (next) next(report);
    console_.Report(report);
    // Redraws only when the console would show the report: when it is open or showing a banner.
    if (console_.IsOpen() || !console_.Banner().empty()) uiChanged_ = true;
    if (report.Box) WaitForMessageBox(report.Text);
  });
  system_.Diagnostics.SetPrintSink([this](const std::string& text) { console_.Printed(text); });
}

// Before TakeSystemMessages, the text is made readable with ForPeople, written to stderr and then
// shown as a box; afterwards it is delivered as a boxed report, and the sink shows it.
void TMainWindow::ShowMessage(const std::string& text) {
  if (takesMessages_) {
    system_.Messages.Deliver(TReport{text, true});
    return;
  }
  const std::string shown = system_.Messages.ForPeople(text);
  WriteTerminalLine(stderr, shown);
  WaitForMessageBox(shown);
}

// Nothing shows once the window is closed. Otherwise each box gets its own id, and the wait lasts
// until that box closes.
void TMainWindow::WaitForMessageBox(const std::string& text) {
  if (closed_) return;
  const int64_t box = messages_.Open(text);
  RunModal([this, box] { return messages_.IsOpen(box); });
}

void TMainWindow::OpenForGame(const std::string& target) {
  // The target is judged against the game's folder. Web pages are converted from Shift-JIS to
  // UTF-8, other targets pass as judged, and messages quote the target as given.
  const TOpenDecision decision = JudgeGameTarget(target, GameFolder(system_));
  if (decision.Kind == TOpenKind::Refused) {
    ShowMessage(Say(TText::GameMayNotOpen, target));
    return;
  }
  Open(decision.Kind == TOpenKind::WebPage ? SjisToUtf8(decision.Target) : decision.Target, target);
}

void TMainWindow::OpenMakerPage() {
  const std::string page = MakerPage(system_.ProgramDir());
  // Web addresses are converted to UTF-8 and local pages to a POSIX path; a failure names the page
  // as MakerPage gave it.
  Open(IsWebAddress(page) ? SjisToUtf8(page) : ToPosixPath(page), page);
}

void TMainWindow::Open(const std::string& opened, const std::string& shown) {
  if (!Opener || !Opener(opened)) ShowMessage(Say(TText::OpenerMissing, shown));
}

void TMainWindow::OpenUrl(const std::string& url) {
  // Unlike Open, a missing or failing opener here is silent.
  if (Opener) Opener(url);
}

// ---- The keep-alive of log lines ----

void TMainWindow::KeepAlive() {
  // Run by each log line. While booting it pumps events without waiting, then advances the loader
  // and redraws it no more often than every kBusyPresentMs.
  if (system_.Boot.Booting) window_.PumpEvents(*this, 0);
  screen_.ShowBusy(false);
  loader_.Timer1Timer();
  if (loader_.Visible() && clock_.NowMs() - lastPresentMs_ >= kBusyPresentMs) Present();
}

// ---- The cursor ----

bool TMainWindow::CursorPosition(int32_t& x, int32_t& y) {
  // Positions are given in game coordinates, with the GameTop() rows removed: a window y of
  // GameTop() is game row 0.
  if (!window_.CursorPosition(x, y)) return false;
  y -= GameTop();
  return true;
}

void TMainWindow::MoveCursor(int32_t x, int32_t y) {
  // The reverse shift, widened to 64 bits and clamped so that a y near INT32_MAX cannot overflow.
  window_.MoveCursor(
      x, static_cast<int32_t>(std::clamp<int64_t>(int64_t{y} + GameTop(), INT32_MIN, INT32_MAX)));
}

// ---- Events ----

bool TMainWindow::InGame(int32_t x, int32_t y) const {
  // Only the game's rectangle counts: starting at GameTop() and GameHeight() rows tall.
  return x >= 0 && x < screen_.ClientWidth() && y >= GameTop() &&
         y < GameTop() + screen_.GameHeight();
}

bool TMainWindow::UiTakesMouse(int32_t x, int32_t y) const {
  // The UI takes the mouse whenever a modal is open, whenever ImGui claims the point, or when the
  // point lies outside the game area.
  return windows_.AnyModalOpen() || ui_.TakesMouseAt(x, y) || !InGame(x, y);
}

void TMainWindow::ApplicationActive(bool active) {
  player_.Active = active;
  if (active)
    FormActivate();
  else
    FormDeactivate();
}

// Modifiers are tracked by hand in modifiers_ to form chords. Releases never run bindings; they
// clear the game's key unless the press was kept from it.
void TMainWindow::KeyChanged(int virtualKey, bool down) {
  if (virtualKey == kShift || virtualKey == kControl || virtualKey == kAlt) {
    if (down)
      modifiers_.insert(virtualKey);
    else
      modifiers_.erase(virtualKey);
  }
  ui_.KeyChanged(virtualKey, down);
  if (ui_.EditingText()) uiChanged_ = true;
  if (!down) {
    // A key whose press was the player's own is released for the player only.
    if (keptFromGame_.erase(virtualKey) == 0) system_.Keys.SetKeyDown(virtualKey, false);
    return;
  }
  // With no modal open, a press is checked in this order: Alt with a menu's access key opens that
  // menu, Esc closes an open menu, an open menu's item key chooses the item, and otherwise the key
  // table. A kept binding withholds the press from the game; every other press still reaches it.
  bool keep = false;
  if (!windows_.AnyModalOpen()) {
    const TKeyChord chord{virtualKey, modifiers_.count(kControl) > 0, modifiers_.count(kShift) > 0,
                          modifiers_.count(kAlt) > 0};
    const bool plain = !chord.Ctrl && !chord.Alt;
    const int menu = chord.Alt && !chord.Ctrl ? MenuWithAccessKey(menus_, virtualKey) : -1;
    if (menu >= 0) {
      // Alt and a menu's access key open that menu.
      openMenuRequest_ = menu;
      uiChanged_ = true;
    } else if (MenuOpen() && plain && virtualKey == kEscape) {
      closeMenusRequest_ = true;
      uiChanged_ = true;
    } else if (layout_.Open >= 0 && plain) {
      // An item's access key chooses it while its menu is open.
      const std::vector<TMenuItem>& items = menus_[layout_.Open].Items;
      const int item = ItemWithAccessKey(items, virtualKey);
      if (item >= 0 && items[item].CanChoose()) {
        closeMenusRequest_ = true;
        uiChanged_ = true;
        // The item's click is deferred through ui_.Later, so it runs after the menus close.
        ui_.Later(items[item].Click);
      }
    } else if (const TKeyBinding* binding = keys_.Find(chord)) {
      keep = binding->KeepFromGame;
      if (binding->Action) binding->Action();
    }
  }
  if (keep)
    keptFromGame_.insert(virtualKey);
  else
    system_.Keys.SetKeyDown(virtualKey, true);
}

void TMainWindow::KeyTyped(int virtualKey) {
  if (windows_.KeyTyped(virtualKey)) uiChanged_ = true;
}

void TMainWindow::TextTyped(const std::string& utf8) {
  // Text goes to the input box only while it is open, no modal blocks it and ImGui is not editing
  // a field; otherwise ImGui gets it.
  if (inputBox_.IsOpen() && !windows_.AnyModalOpen() && !ui_.EditingText())
    inputBox_.Text(utf8);
  else
    ui_.TextTyped(utf8);
  uiChanged_ = true;
}

void TMainWindow::TextComposing(const std::string& utf8) {
  inputBox_.Composition(utf8);
  uiChanged_ = true;
}

void TMainWindow::MouseMoved(int32_t x, int32_t y, bool left, bool right) {
  // Whether the old position was over the UI is read before moving, so leaving a UI area still
  // redraws to clear its hover state.
  const bool wasOverUi = ui_.TakesMouseAt(lastX_, lastY_);
  lastX_ = x;
  lastY_ = y;
  ui_.MouseMoved(x, y);
  // A drag begun in the game keeps feeding the game, even over the UI, until it is released.
  if (gameDrag_) {
    screen_.SP1MapMouseMove({left, right}, x, y - GameTop());
    return;
  }
  if (uiDrag_ || UiTakesMouse(x, y) || wasOverUi) uiChanged_ = true;
  if (!uiDrag_ && !UiTakesMouse(x, y)) screen_.SP1MapMouseMove({left, right}, x, y - GameTop());
}

void TMainWindow::MousePressed(int32_t x, int32_t y, bool left, bool right, bool rightButton) {
  lastX_ = x;
  lastY_ = y;
  ui_.MouseMoved(x, y);
  // A press goes to the UI when a UI drag is under way or the UI takes the point, unless a game
  // drag holds the mouse; uiDrag_ then keeps the rest of the drag in the UI.
  if (!gameDrag_ && (uiDrag_ || UiTakesMouse(x, y))) {
    uiDrag_ = true;
    ui_.MouseButton(rightButton ? 1 : 0, true);
    // ImGui sees a click only in a frame between the press and the release.
    Present();
    return;
  }
  // Game coordinates drop the GameTop() offset, as in CursorPosition.
  gameDrag_ = true;
  screen_.SP1MapMouseDown({left, right}, rightButton ? TMouseButton::Right : TMouseButton::Left, x,
                          y - GameTop());
}

void TMainWindow::MouseReleased(int32_t x, int32_t y, bool rightButton) {
  lastX_ = x;
  lastY_ = y;
  ui_.MouseMoved(x, y);
  if (gameDrag_) {
    screen_.SP1MapMouseUp(rightButton ? TMouseButton::Right : TMouseButton::Left, x, y - GameTop());
    gameDrag_ = screen_.LeftDown || screen_.RightDown;  // the other button still holds it
    // An object menu requested by the screen during the release is shown at once.
    if (objectMenuRequest_) Present();
    return;
  }
  if (!uiDrag_) return;
  ui_.MouseButton(rightButton ? 1 : 0, false);
  // The UI drag ends only when no ImGui button stays down.
  uiDrag_ = ui_.AnyButtonDown();
  Present();
}

void TMainWindow::MouseWheel(int32_t notches) {
  // The wheel always goes to ImGui; the game never sees it.
  ui_.MouseWheel(notches);
  uiChanged_ = true;
}

}  // namespace kelvo
