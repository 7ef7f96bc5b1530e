#pragma once
// The game's main window as logic, apart from any window system: the client size and the
// status bar, the back buffer and the device surface, presenting a frame in one of three draw
// modes, the screen-size and mouse globals, and mouse clicks turned into calls on the script
// objects under the mouse. The window (or a headless run) feeds it events and shows what it
// presents.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Surface.h"

namespace kelvo {

class TKelvoSystem;
class TSpriteList;

// A: drawn on the back buffer, copied to the device surface, flipped. B: the device control
// hidden, the back buffer copied to the window canvas. C: drawn on the device surface itself.
enum class TDrawMode { A, B, C };

struct TMouseShift {
  bool Left = false;
  bool Right = false;
};
enum class TMouseButton { Left, Right };

class TFormScr {
 public:
  static constexpr int32_t kClientWidth = 560;
  static constexpr int32_t kClientHeight = 403;
  static constexpr int32_t kStatusBarHeight = 19;
  // The back buffer grows with this margin each way, so small resizes keep it.
  static constexpr int32_t kBackBufferMargin = 50;
  // The largest client side a game may ask for (its surfaces stay within what a surface
  // may have).
  static constexpr int32_t kMaxClientSide = 4096;

  TFormScr(TKelvoSystem& system, TSpriteList& sprites);

  // ---- Size ----
  int32_t ClientWidth() const { return clientWidth_; }
  int32_t ClientHeight() const { return clientHeight_; }
  bool StatusBarVisible() const { return statusBar_; }
  // The client height less the status bar when it shows.
  int32_t GameHeight() const;
  void SetGameHeight(int32_t h);
  // A window resize: the new client size, then FormResize as the window calls it.
  void SetClientSize(int32_t width, int32_t height);
  void FormResize(bool fromWindow);

  // ---- Surfaces ----
  // The device's surface in draw mode C, else the back buffer (made when first needed).
  TSurface& CurrentSurface();
  TSurface& DeviceSurface() { return device_; }
  const TSurface* BackBuffer() const { return backBuffer_.get(); }
  // Makes the back buffer at the system start.
  void CreateBackBuffer();
  void EnsureBackBuffer();
  // The frame last presented, as the window shows it: the game area of the device surface,
  // or of the window canvas in draw mode B.
  const TSurface& PresentedFrame() const;

  // ---- Drawing ----
  void DrawAll();
  void Draw_AClick(TDrawMode mode);
  TDrawMode DrawMode() const { return drawMode_; }
  // Shows or hides the status bar, keeping the game area's height; the choice goes to the
  // settings store as "statusBar" ("1" or "0"), which the first paint reads.
  void B1Click();
  void ShowBusy(bool force);
  void EndBusy() { BusyOn = false; }
  // A paint of the window. The first one starts the system: the back buffer, the status bar
  // setting, the size recorded, a white frame, then StartSystem (the kernel, the project,
  // the first page). Later ones redraw the frame and let frames be presented again.
  void FormPaint();

  // ---- Mouse ----
  void SP1MapMouseMove(TMouseShift shift, int32_t x, int32_t y);
  void SP1MapMouseDown(TMouseShift shift, TMouseButton button, int32_t x, int32_t y);
  void SP1MapMouseUp(TMouseButton button, int32_t x, int32_t y);

  // ---- What the window and the frame loop provide ----
  std::function<void()> RunFrame;     // one pass of the frame loop, at once
  std::function<void()> RunDrawStep;  // one drawing step (design mode)
  std::function<void()> Flip;         // show the device surface
  std::function<void()> PopupObjectMenu;
  std::function<double()> ClockMs;    // the millisecond clock of mouse moves
  std::function<void()> StartSystem;  // the second half of the system start

  // ---- State ----
  bool DesignMode = false;  // the page runs its Boot process in design mode
  bool PublishSize = true;  // resizing writes "$ScreenWidth" and "$ScreenHeight"
  bool SkipDraw = false;    // frames are not presented until the next paint
  bool LoaderClosing = false;
  bool LeftDown = false;
  bool RightDown = false;
  int32_t LastX = 0;
  int32_t LastY = 0;
  double LastMoveTime = 0;
  int32_t RightPressX = 0;
  int32_t RightPressY = 0;
  bool PopupPending = false;
  bool BusyOn = false;
  int32_t BusyCount = 0;
  int32_t SavedWidth = 0;  // the client size recorded at the first paint
  int32_t SavedHeight = 0;

 private:
  void SetIntGlobal(std::string_view name, int32_t value);
  // The device surface follows the size of the game area.
  void SizeDevice();
  void Present(TSurface& s);

  TKelvoSystem& system_;
  TSpriteList& sprites_;
  int32_t clientWidth_ = kClientWidth;
  int32_t clientHeight_ = kClientHeight;
  bool statusBar_ = true;
  TDrawMode drawMode_ = TDrawMode::A;
  TSurface device_{kClientWidth, kClientHeight - kStatusBarHeight};
  TSurface canvas_{kClientWidth, kClientHeight - kStatusBarHeight};
  std::unique_ptr<TSurface> backBuffer_;
};

}  // namespace kelvo
