#pragma once
// The input devices besides the keyboard, as the natives see them: joysticks 0 and 1 and the
// mouse cursor over the game area. The window provides them over SDL (platform/sdl/); headless
// runs and tests use the scripted kinds below, which the input script drives.
#include <array>
#include <cstdint>

namespace kelvo {

// One read of a joystick: the stick on the 0 … 65535 scale of each axis (32768 near the
// middle) and the buttons held, bit b for button b.
struct TJoyReading {
  uint32_t X = 0;
  uint32_t Y = 0;
  uint32_t Buttons = 0;
};

class TJoystickSource {
 public:
  static constexpr int kJoysticks = 2;
  virtual ~TJoystickSource() = default;
  // Reads joystick `joy` (0 or 1); false when there is no such device.
  virtual bool ReadJoystick(int joy, TJoyReading& out) = 0;
};

// Joysticks set by hand: the input script of headless runs, tests. A joystick is present once
// something was set on it.
class TScriptedJoysticks : public TJoystickSource {
 public:
  bool ReadJoystick(int joy, TJoyReading& out) override {
    if (joy < 0 || joy >= kJoysticks || !present_[joy]) return false;
    out = state_[joy];
    return true;
  }
  void SetAxis(int joy, uint32_t x, uint32_t y) {
    if (joy < 0 || joy >= kJoysticks) return;
    present_[joy] = true;
    state_[joy].X = x;
    state_[joy].Y = y;
  }
  void SetButton(int joy, int button, bool down) {
    if (joy < 0 || joy >= kJoysticks || button < 0 || button > 31) return;
    present_[joy] = true;
    const uint32_t bit = uint32_t{1} << button;
    state_[joy].Buttons = down ? (state_[joy].Buttons | bit) : (state_[joy].Buttons & ~bit);
  }

 private:
  std::array<bool, kJoysticks> present_{};
  std::array<TJoyReading, kJoysticks> state_{};
};

// The mouse cursor in client coordinates of the game window (the game area's pixels, whatever
// the window's scale).
class TCursor {
 public:
  virtual ~TCursor() = default;
  // The cursor's position; false when it cannot be read.
  virtual bool CursorPosition(int32_t& x, int32_t& y) = 0;
  virtual void MoveCursor(int32_t x, int32_t y) = 0;
  virtual void ShowCursor(bool visible) = 0;
};

// A cursor without a screen: it records where it was moved (by the natives or the scripted
// mouse) and whether it shows.
class TRecordedCursor : public TCursor {
 public:
  bool CursorPosition(int32_t& x, int32_t& y) override {
    x = X;
    y = Y;
    return true;
  }
  void MoveCursor(int32_t x, int32_t y) override {
    X = x;
    Y = y;
  }
  void ShowCursor(bool visible) override { Visible = visible; }

  int32_t X = 0;
  int32_t Y = 0;
  bool Visible = true;
};

}  // namespace kelvo
