/*
 * Keeps the game window's client size, drawing surfaces and mouse input in step with the script
 * globals. Size changes go through SetClientSize to FormResize, which publishes the game height
 * (client height less the status bar) and grows the back buffer. DrawAll fills the background,
 * draws the sprites and presents the frame: mode C draws straight on the device surface, B copies
 * the back buffer into canvas_, and other modes copy it to the device. FormPaint runs the boot
 * steps on its first call. The mouse handlers write button and position globals and run script
 * through the evaluator.
 */
#include "graphics/FormScr.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "graphics/Sprites.h"
#include "platform/Paths.h"
#include "platform/TimeAnalyzer.h"
#include "platform/WritablePlaces.h"
#include "resources/Globals.h"
#include "resources/KelvoSystem.h"
#include "vm/Conversions.h"

namespace kelvo {

TFormScr::TFormScr(TKelvoSystem& system, TSpriteList& sprites)
    : system_(system), sprites_(sprites) {}

// ---- Size ----

int32_t TFormScr::GameHeight() const { return clientHeight_ - (statusBar_ ? kStatusBarHeight : 0); }

void TFormScr::SetGameHeight(int32_t h) {
  // Summed in 64 bits so that a height near the int32 limit plus the bar cannot overflow before
  // the cap.
  const int64_t client = int64_t{h} + (statusBar_ ? kStatusBarHeight : 0);
  SetClientSize(clientWidth_, static_cast<int32_t>(std::min<int64_t>(client, kMaxClientSide)));
}

void TFormScr::SetClientSize(int32_t width, int32_t height) {
  // The window keeps a size its surfaces can have.
  width = std::clamp(width, 1, kMaxClientSide);
  // Height keeps at least one row above the status bar, so GameHeight never drops below 1.
  height = std::clamp(height, 1 + (statusBar_ ? kStatusBarHeight : 0), kMaxClientSide);
  if (width == clientWidth_ && height == clientHeight_) return;
  clientWidth_ = width;
  clientHeight_ = height;
  FormResize(true);
}

void TFormScr::FormResize(bool fromWindow) {
  if (LoaderClosing) return;
  // Resizes that come from the window do nothing until the system is ready.
  if (fromWindow && !system_.Boot.SystemReady) return;
  if (PublishSize) {
    SetIntGlobal(globals::kScreenWidth, clientWidth_);
    SetIntGlobal(globals::kScreenHeight, GameHeight());
  }
  EnsureBackBuffer();
  if (DesignMode && drawMode_ != TDrawMode::B) DrawAll();
}

void TFormScr::SetIntGlobal(std::string_view name, int32_t value) {
  if (TScriptValue* cell = GlobalCell(system_.Tree, name)) SetInt(*cell, value);
}

// ---- Surfaces ----

void TFormScr::CreateBackBuffer() {
  // Sized to the whole client area, status bar included.
  backBuffer_ = std::make_unique<TSurface>(clientWidth_, clientHeight_);
}

void TFormScr::EnsureBackBuffer() {
  if (!backBuffer_) return;
  // The buffer only grows; a smaller window keeps the larger one.
  if (backBuffer_->Width() >= clientWidth_ && backBuffer_->Height() >= GameHeight()) return;
  backBuffer_.reset();
  // The margin lets small growth in either side reuse the buffer. The old surface is freed before
  // the new one is made, so both are never held at once.
  backBuffer_ = std::make_unique<TSurface>(clientWidth_ + kBackBufferMargin,
                                           GameHeight() + kBackBufferMargin);
}

void TFormScr::SizeDevice() {
  if (device_.Width() != clientWidth_ || device_.Height() != GameHeight())
    device_ = TSurface(clientWidth_, GameHeight());
}

TSurface& TFormScr::CurrentSurface() {
  SizeDevice();
  // SizeDevice has just run, so in mode C drawing lands on a device surface that exactly fits the
  // game area.
  if (drawMode_ == TDrawMode::C) return device_;
  if (!backBuffer_) CreateBackBuffer();
  return *backBuffer_;
}

const TSurface& TFormScr::PresentedFrame() const {
  return drawMode_ == TDrawMode::B ? canvas_ : device_;
}

// ---- Drawing ----

void TFormScr::Present(TSurface& s) {
  const TRect client{0, 0, clientWidth_, GameHeight()};
  if (drawMode_ != TDrawMode::B) {
    // When the frame was drawn on the device itself, there is nothing to copy.
    if (&s != &device_) device_.Copy(0, 0, s, client, false, false);
    if (Flip) Flip();
  } else {
    if (canvas_.Width() != clientWidth_ || canvas_.Height() != GameHeight())
      canvas_ = TSurface(clientWidth_, GameHeight());
    canvas_.Copy(0, 0, s, client, false, false);
    if (Flip) Flip();
  }
}

void TFormScr::DrawAll() {
  TSurface& s = CurrentSurface();
  TTimeSection phase(system_.Tm1, 50);
  // While booting or stopped, no background is filled and the sprites draw over what is already
  // there.
  if (!system_.Boot.Booting && !system_.Boot.Stopped) {
    const TScriptValue* bg = GlobalCell(system_.Tree, globals::kBgColor);
    // A missing background global fills with colour 0.
    s.FillRect(0, 0, clientWidth_, GameHeight(), bg ? static_cast<uint32_t>(ValToInt(*bg)) : 0);
  }
  phase.Next(48);
  sprites_.DrawSprites(s);
  phase.Next(49);
  Present(s);
}

void TFormScr::Draw_AClick(TDrawMode mode) { drawMode_ = mode; }

void TFormScr::B1Click() {
  // The game height is read before the bar toggles and set again after it, so the game area keeps
  // its size and the window changes by kStatusBarHeight.
  const int32_t h = GameHeight();
  statusBar_ = !statusBar_;
  SetGameHeight(h);
  system_.Settings.setSetting("statusBar", statusBar_ ? "1" : "0");
}

void TFormScr::FormPaint() {
  TBootState& boot = system_.Boot;
  // After boot, or while it runs, a paint only redraws. Booting is set first, so a paint arriving
  // during these steps takes this branch.
  if (boot.SystemReady || boot.Booting) {
    SkipDraw = false;
    DrawAll();
    return;
  }
  boot.Booting = true;
  CreateBackBuffer();
  // While Stopped is set, DrawAll skips the background and mouse moves are ignored.
  boot.Stopped = true;
  // The settings store comes before the status bar it may hide.
  if (!system_.ProgramDir().empty())
    system_.Settings.loadSettings(SettingsFile(system_.ProgramDir()));
  if (system_.Settings.getSetting("statusBar") == "0") B1Click();
  // A saved size is restored width first, then height through SetGameHeight so the status bar is
  // added. With none saved, the current size becomes the saved one.
  if (SavedWidth != 0) {
    SetClientSize(SavedWidth, clientHeight_);
    SetGameHeight(SavedHeight);
  } else {
    SavedWidth = clientWidth_;
    SavedHeight = GameHeight();
  }
  CurrentSurface().FillRect(0, 0, clientWidth_, clientHeight_, 0xFFFFFF);
  DrawAll();
  if (StartSystem) StartSystem();
}

void TFormScr::ShowBusy(bool force) {
  if (!force && !BusyOn) return;
  BusyOn = true;
  // The count wraps into 0..7 once it passes 1000 (1001 becomes 1). Its parity alternates the mark
  // between bright and dark green on each call.
  if (++BusyCount > 1000) BusyCount &= 7;
  TSurface& s = CurrentSurface();
  const int32_t right = clientWidth_, bottom = GameHeight();
  s.FillRect(right - 24, bottom - 16, right - 8, bottom - 8, BusyCount % 2 ? 0x11FF11u : 0x001100u);
  // The mark shows in every mode: on the back buffer it is copied out as a frame is.
  if (drawMode_ == TDrawMode::B) sprites_.DrawSprites(s);
  Present(s);
}

// ---- Mouse ----

void TFormScr::SP1MapMouseMove(TMouseShift shift, int32_t x, int32_t y) {
  if (system_.Boot.Stopped || !system_.Boot.SystemReady) return;
  const double now = ClockMs ? ClockMs() : 0;
  // After more than a second without moves, the last position resets to here, so a stale position
  // does not count as movement.
  if (now - LastMoveTime > 1000) {
    LastX = x;
    LastY = y;
  }
  if (DesignMode) {
    // Design mode snaps to an 8-pixel grid: 13 becomes 8.
    x &= ~7;
    y &= ~7;
    SetIntGlobal(globals::kMouseX, x);
    SetIntGlobal(globals::kMouseY, y);
  }
  LeftDown = shift.Left;
  RightDown = shift.Right;
  // With no button held, only the press point and the popup flag change; the button and drag
  // globals are left alone.
  if (!shift.Left && !shift.Right) {
    RightPressX = x;
    RightPressY = y;
    PopupPending = false;
  } else {
    RightPressX = RightPressY = -10;
    // A move with a button held acts only when the position changed. The previous position goes to
    // the MouseSX/SY globals.
    if (x != LastX || y != LastY) {
      if (!DesignMode) {
        SetIntGlobal(globals::kMouseX, x);
        SetIntGlobal(globals::kMouseY, y);
      }
      SetIntGlobal(globals::kMouseSX, LastX);
      SetIntGlobal(globals::kMouseSY, LastY);
      SetIntGlobal(globals::kLeftButton, shift.Left ? 1 : 0);
      SetIntGlobal(globals::kRightButton, shift.Right ? 1 : 0);
      if (DesignMode) {
        if (RunDrawStep) {
          RunDrawStep();
          RunDrawStep();
        }
      } else if (RunFrame) {
        RunFrame();
      }
    }
  }
  LastX = DesignMode ? (x & ~7) : x;
  LastY = DesignMode ? (y & ~7) : y;
  LastMoveTime = now;
}

void TFormScr::SP1MapMouseDown(TMouseShift shift, TMouseButton button, int32_t x, int32_t y) {
  LeftDown = shift.Left;
  RightDown = shift.Right;
  const int L = shift.Left ? 1 : 0, R = shift.Right ? 1 : 0;
  if (button == TMouseButton::Right) {
    RightPressX = x;
    RightPressY = y;
    PopupPending = true;
  }
  // Script arguments as "x,y,L,R", e.g. "10,20,1,0" for a left press at (10,20).
  const std::string args = std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(L) +
                           "," + std::to_string(R);
  TSurface& surface = DeviceSurface();
  // The +1 is done in 64 bits, so the addition itself cannot overflow.
  const TRect point{x, y, static_cast<int32_t>(int64_t{x} + 1),
                    static_cast<int32_t>(int64_t{y} + 1)};
  const std::vector<TInstance*> owners = sprites_.HitOwners(surface, point);
  if (!owners.empty()) {
    TScriptValue* selected = GlobalCell(system_.Tree, globals::kTmpCurSelect);
    if (selected) {
      for (TInstance* owner : owners) {
        // An object freed since its sprite was made is passed over.
        if (owner->RefCount <= 0) continue;
        TScriptValue cell{};
        SetObject(cell, owner);
        // The global is looked up again on each pass, because the mouseDown script run by the
        // previous pass may change the globals.
        if ((selected = GlobalCell(system_.Tree, globals::kTmpCurSelect))) CopyVal(*selected, cell);
        Release(cell);
        // Each live hit owner in turn becomes $_tmp_cur_select and gets mouseDown with the same
        // arguments.
        system_.Evaluator.Eval("$_tmp_cur_select.mouseDown(" + args + ");");
      }
    }
  } else {
    // A press on no sprite clears the selection and passes the event to $_mouse_event when it is
    // set.
    system_.Evaluator.Eval("$_tmp_cur_select=0;if ($_mouse_event) $_mouse_event.onDown (" + args +
                           ");");
  }
  if (DesignMode && RunDrawStep) RunDrawStep();
}

void TFormScr::SP1MapMouseUp(TMouseButton button, int32_t x, int32_t y) {
  if (system_.Boot.Booting) return;
  // A released button reads 0: the globals are otherwise written only by moves with a button
  // held, which would leave a button that was dragged down for ever.
  if (button == TMouseButton::Left) {
    LeftDown = false;
    SetIntGlobal(globals::kLeftButton, 0);
  } else {
    RightDown = false;
    SetIntGlobal(globals::kRightButton, 0);
    const bool dragged =
        PopupPending && std::abs(int64_t{x} - RightPressX) + std::abs(int64_t{y} - RightPressY) > 8;
    if (DesignMode && !dragged && PopupObjectMenu) PopupObjectMenu();
  }
  PopupPending = false;
  // Every release asks the selected object, if there is one, to inspect.
  system_.Evaluator.Eval("if ($_tmp_cur_select) $_tmp_cur_select.inspect();");
  if (DesignMode && RunDrawStep) RunDrawStep();
}

}  // namespace kelvo
