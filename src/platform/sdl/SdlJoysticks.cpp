/*
 * Reads joysticks 0 and 1 through SDL's joystick and game-controller subsystems and fills a
 * reading with two axes on 0 … 65535 and a bitmask of buttons. Each read refreshes SDL's device
 * state, closes a device that was unplugged and opens the one at that SDL device index when none
 * is open. The two arrays share one slot per joystick: a recognised controller keeps its pad and
 * the joystick beneath it, a plain joystick only the joystick. When the subsystems cannot start,
 * every read fails.
 */
#include "platform/sdl/SdlJoysticks.h"

#include "platform/SdlLibrary.h"

#include <algorithm>
#include <array>

namespace kelvo {

namespace {

// An SDL axis (-32768 … 32767) on the 0 … 65535 scale.
uint32_t Scale(Sint16 axis) { return static_cast<uint32_t>(int32_t{axis} + 32768); }

class TSdlJoysticks : public TJoystickSource {
 public:
  TSdlJoysticks() {
    // False when SDL is missing or will not start: reads then return false, and the destructor
    // does not quit the subsystems.
    ready_ =
        SdlAvailable() && Sdl().InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0;
  }
  ~TSdlJoysticks() override {
    for (int j = 0; j < kJoysticks; ++j) Close(j);
    if (ready_) Sdl().QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
  }

  bool ReadJoystick(int joy, TJoyReading& out) override {
    if (!ready_ || joy < 0 || joy >= kJoysticks) return false;
    Sdl().JoystickUpdate();
    Sdl().GameControllerUpdate();
    // A device unplugged since the last read is closed; the line below reopens whatever now sits
    // at that index.
    if (joysticks_[joy] && !Sdl().JoystickGetAttached(joysticks_[joy])) Close(joy);
    if (!joysticks_[joy] && !Open(joy)) return false;
    if (SDL_GameController* pad = pads_[joy])
      ReadController(pad, out);
    else
      ReadJoystick(joysticks_[joy], out);
    return true;
  }

 private:
  bool Open(int joy) {
    if (joy >= Sdl().NumJoysticks()) return false;
    if (Sdl().IsGameController(joy)) {
      pads_[joy] = Sdl().GameControllerOpen(joy);
      // The joystick here belongs to the controller, so Close closes only the pad.
      if (pads_[joy]) joysticks_[joy] = Sdl().GameControllerGetJoystick(pads_[joy]);
    } else {
      joysticks_[joy] = Sdl().JoystickOpen(joy);
    }
    return joysticks_[joy] != nullptr;
  }

  void Close(int joy) {
    if (pads_[joy])
      Sdl().GameControllerClose(pads_[joy]);
    else if (joysticks_[joy])
      Sdl().JoystickClose(joysticks_[joy]);
    pads_[joy] = nullptr;
    joysticks_[joy] = nullptr;
  }

  // The left stick, with the direction pad pushing it to the edge; the buttons in SDL's
  // controller order (A, B, X, Y, Back, Guide, Start, the stick presses, the shoulders …).
  static void ReadController(SDL_GameController* pad, TJoyReading& out) {
    // Scale maps -32768 to 0, 0 to 32768 and 32767 to 65535.
    out.X = Scale(Sdl().GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX));
    out.Y = Scale(Sdl().GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
    // When both opposite directions are pressed, right and down win, being tested last.
    if (Sdl().GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT)) out.X = 0;
    if (Sdl().GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT)) out.X = 65535;
    if (Sdl().GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP)) out.Y = 0;
    if (Sdl().GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN)) out.Y = 65535;
    out.Buttons = 0;
    // The four direction-pad buttons take no bit, so the later buttons move down: A gets bit 0,
    // and the first button after the pad gets bit 11.
    int bit = 0;
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b) {
      if (b >= SDL_CONTROLLER_BUTTON_DPAD_UP && b <= SDL_CONTROLLER_BUTTON_DPAD_RIGHT) continue;
      if (Sdl().GameControllerGetButton(pad, static_cast<SDL_GameControllerButton>(b)))
        out.Buttons |= uint32_t{1} << bit;
      ++bit;
    }
  }

  // Axes 0 and 1, the first hat pushing them to the edge, buttons 0 … 31.
  static void ReadJoystick(SDL_Joystick* stick, TJoyReading& out) {
    const int axes = Sdl().JoystickNumAxes(stick);
    // 32768, the centre, stands in for a missing axis.
    out.X = axes > 0 ? Scale(Sdl().JoystickGetAxis(stick, 0)) : 32768;
    out.Y = axes > 1 ? Scale(Sdl().JoystickGetAxis(stick, 1)) : 32768;
    if (Sdl().JoystickNumHats(stick) > 0) {
      const Uint8 hat = Sdl().JoystickGetHat(stick, 0);
      if (hat & SDL_HAT_LEFT) out.X = 0;
      if (hat & SDL_HAT_RIGHT) out.X = 65535;
      if (hat & SDL_HAT_UP) out.Y = 0;
      if (hat & SDL_HAT_DOWN) out.Y = 65535;
    }
    out.Buttons = 0;
    // Only 32 buttons fit the mask.
    const int buttons = std::min(Sdl().JoystickNumButtons(stick), 32);
    for (int b = 0; b < buttons; ++b)
      if (Sdl().JoystickGetButton(stick, b)) out.Buttons |= uint32_t{1} << b;
  }

  bool ready_ = false;
  std::array<SDL_Joystick*, kJoysticks> joysticks_{};
  std::array<SDL_GameController*, kJoysticks> pads_{};
};

}  // namespace

std::unique_ptr<TJoystickSource> MakeSdlJoysticks() { return std::make_unique<TSdlJoysticks>(); }

}  // namespace kelvo
