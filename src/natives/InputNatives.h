#pragma once
// The host side of the input classes: JoyStick (positions, directions and buttons as held
// counters, over a calibration that only widens), MouseManager (the cursor over the game
// area) and InputBox (a line of text asked for without stopping the game). The devices come
// through platform/InputDevices.h: the window's, or the scripted ones of headless runs.
#include <array>
#include <cstdint>
#include <string>

#include "natives/NativeBinding.h"
#include "platform/InputDevices.h"

namespace kelvo {

class TKelvoSystem;
class TVirtualMachine;

// The joysticks as the natives read them: the last reading and the direction flags of each,
// the calibration both share, and the held counters.
class TJoystickState {
 public:
  static constexpr int kButtons = 32;
  enum TDirection { kLeft, kRight, kUp, kDown };
  // The calibration's starting range, on both axes.
  static constexpr uint32_t kInitialMin = 20000;
  static constexpr uint32_t kInitialMax = 45000;

  // Reads joystick `joy` and widens the calibration with its position. A failed read keeps
  // the last position and clears nothing: a missing joystick has its flags false from the
  // start, so its counters read 0.
  void PollJoystick(TJoystickSource& source, int joy);

  uint32_t X(int joy) const { return sticks_[joy].X; }
  uint32_t Y(int joy) const { return sticks_[joy].Y; }
  // The direction's counter, grown by one when its flag is set, else reset; answered.
  int32_t CountDirection(int joy, TDirection d);
  // The same for a button (0 … 31).
  int32_t CountButton(int joy, int button);

  uint32_t MinX = kInitialMin, MaxX = kInitialMax;
  uint32_t MinY = kInitialMin, MaxY = kInitialMax;

 private:
  struct TStick {
    uint32_t X = 0, Y = 0, Buttons = 0;
    std::array<bool, 4> Flags{};
    std::array<int32_t, 4> DirectionHeld{};
    std::array<int32_t, kButtons> ButtonHeld{};
  };
  std::array<TStick, TJoystickSource::kJoysticks> sticks_;
};

// The input box "入力": its caption, the label's prompt, the edit field's text (Shift-JIS),
// whether it shows, and `InputStatus` (0 while open or closed without a button, 1 after OK,
// 2 after Cancel). The window draws it and feeds it the user's typing (app/InputBoxView).
class TFormInput {
 public:
  TFormInput();
  // Shows the box without waiting: each given text replaces the caption, the prompt or the
  // field's text (nullptr keeps it), and the status becomes 0.
  void Open(const std::string* caption, const std::string* prompt, const std::string* text);
  // Typing into the open box: UTF-8 text put in at the caret; the character before the caret
  // (Backspace) or after it (Delete) taken off; the caret moved by one character or to either
  // end. Nothing while the box is closed.
  void Type(std::string_view utf8);
  void Backspace();
  void Delete();
  void CaretLeft();
  void CaretRight();
  void CaretHome() { caret_ = 0; }
  void CaretEnd() { caret_ = text_.size(); }
  // The caret: the byte offset in the text it stands before, always between two characters.
  size_t Caret() const { return caret_; }
  // The buttons: OK (status 1) and Cancel (status 2) close the box; closing it with the
  // window's close box keeps status 0.
  void Ok();
  void Cancel();
  void Close() { visible_ = false; }

  bool Visible() const { return visible_; }
  const std::string& Caption() const { return caption_; }
  const std::string& Prompt() const { return prompt_; }
  const std::string& Text() const { return text_; }
  int32_t InputStatus() const { return status_; }
  // Grows by one each time the box is opened, so a window can tell a fresh opening.
  int64_t Openings() const { return openings_; }

  // The longest text the field takes, in bytes.
  static constexpr size_t kMaxText = 4096;

 private:
  std::string caption_;
  std::string prompt_;
  std::string text_;
  size_t caret_ = 0;
  int32_t status_ = 0;
  bool visible_ = false;
  int64_t openings_ = 0;
};

// The devices the input natives work on. The scripted ones serve until the window installs
// its own.
class TInputDevices {
 public:
  TJoystickSource& Joysticks() { return *joysticks_; }
  TCursor& Cursor() { return *cursor_; }
  void UseJoysticks(TJoystickSource& source) { joysticks_ = &source; }
  void UseCursor(TCursor& cursor) { cursor_ = &cursor; }

  TScriptedJoysticks ScriptedJoysticks;
  TRecordedCursor RecordedCursor;
  TJoystickState Joy;
  TFormInput InputBox;

 private:
  TJoystickSource* joysticks_ = &ScriptedJoysticks;
  TCursor* cursor_ = &RecordedCursor;
};

TNativeBindings JoyStickNatives(TVirtualMachine& vm, TInputDevices& devices);
TNativeBindings MouseManagerNatives(TKelvoSystem& system, TInputDevices& devices);
TNativeBindings InputBoxNatives(TVirtualMachine& vm, TInputDevices& devices);

}  // namespace kelvo
