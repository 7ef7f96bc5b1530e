/*
 * Implements the natives of JoyStick, MouseManager and InputBox, and the state they work on. Each
 * joystick native first polls its stick through the devices' current source, which widens the
 * shared calibration and sets the direction flags. It then answers a position or bumps a held
 * counter, so a counter grows by one per call while its direction or button stays down. The mouse
 * natives pass through to the current cursor, and _n_refreshXY copies its position into the mouse
 * globals. TFormInput keeps the input box's Shift-JIS text with a caret on character boundaries;
 * the window's typing and button calls edit it only while it is visible, and the input box natives
 * open it and read back its status and text.
 */
#include "natives/InputNatives.h"

#include <limits>

#include "platform/ShiftJis.h"
#include "resources/Globals.h"
#include "resources/KelvoSystem.h"
#include "vm/Conversions.h"
#include "vm/Strings.h"
#include "platform/Texts.h"

namespace kelvo {

namespace {

// A held counter: one more while held (it stops at the largest integer), else 0.
int32_t Count(int32_t& held, bool down) {
  // Letting go resets the count, so the next press starts again at 1.
  if (!down) return held = 0;
  // Saturating keeps a direction held for a very long time from wrapping to a negative count.
  if (held < std::numeric_limits<int32_t>::max()) ++held;
  return held;
}

// The joystick argument, 0 or 1 whatever integer the script passed.
int JoyArg(const TNativeArgs& args, int32_t i) { return args.Int(i) & 1; }

// The length of the Shift-JIS character at byte i: two bytes when a lead byte begins it and a
// byte follows.
size_t CharLength(const std::string& sjis, size_t i) {
  // A lead byte in the last position has no trail byte and counts as one byte, so a walk never
  // steps past the end.
  return IsLeadByte(static_cast<unsigned char>(sjis[i])) && i + 1 < sjis.size() ? 2 : 1;
}

// Where the character before byte offset `end` (a character boundary) begins.
size_t PreviousChar(const std::string& sjis, size_t end) {
  // The walk starts at byte 0 because a Shift-JIS trail byte can have a lead byte's value, so a
  // character's start cannot be found by looking backwards; last trails i by one character.
  size_t i = 0, last = 0;
  while (i < end) {
    last = i;
    i += CharLength(sjis, i);
  }
  return last;
}

}  // namespace

// ---- Joysticks ----

void TJoystickState::PollJoystick(TJoystickSource& source, int joy) {
  TJoyReading r;
  // A failed read returns before anything changes, so the position and flags of the last good
  // reading stay.
  if (!source.ReadJoystick(joy, r)) return;
  TStick& s = sticks_[joy];
  s.X = r.X;
  s.Y = r.Y;
  s.Buttons = r.Buttons;
  // A reading beyond the range moves that end for every later reading of either stick.
  if (r.X > MaxX) MaxX = r.X;
  if (r.Y > MaxY) MaxY = r.Y;
  if (r.X < MinX) MinX = r.X;
  if (r.Y < MinY) MinY = r.Y;
  // The middle half of each range is the dead zone.
  const int64_t cx = (int64_t{MaxX} + MinX) / 2, cy = (int64_t{MaxY} + MinY) / 2;
  // With the starting range 20000 … 45000, cx is 32500, so left needs X below 26250 and right
  // needs X above 38750.
  s.Flags[kLeft] = r.X < (MinX + cx) / 2;
  s.Flags[kRight] = r.X > (MaxX + cx) / 2;
  s.Flags[kUp] = r.Y < (MinY + cy) / 2;
  s.Flags[kDown] = r.Y > (MaxY + cy) / 2;
}

int32_t TJoystickState::CountDirection(int joy, TDirection d) {
  TStick& s = sticks_[joy];
  return Count(s.DirectionHeld[d], s.Flags[d]);
}

int32_t TJoystickState::CountButton(int joy, int button) {
  TStick& s = sticks_[joy];
  // Bit `button` of the last reading's button mask is that button's down state.
  return Count(s.ButtonHeld[button], (s.Buttons >> button) & 1);
}

TNativeBindings JoyStickNatives(TVirtualMachine& vm, TInputDevices& d) {
  auto direction = [&vm, &d](TJoystickState::TDirection dir) {
    return [&vm, &d, dir](TScriptValue& r, int32_t n) {
      // Argument 1 is the joystick here; _n_getButtons takes the button first and the joystick
      // second.
      const int joy = JoyArg(TNativeArgs(vm, r, n), 1);
      d.Joy.PollJoystick(d.Joysticks(), joy);
      SetInt(r, d.Joy.CountDirection(joy, dir));
    };
  };
  auto position = [&vm, &d](bool vertical) {
    return [&vm, &d, vertical](TScriptValue& r, int32_t n) {
      const int joy = JoyArg(TNativeArgs(vm, r, n), 1);
      d.Joy.PollJoystick(d.Joysticks(), joy);
      // The position is the raw reading of the last good poll.
      SetInt(r, static_cast<int32_t>(vertical ? d.Joy.Y(joy) : d.Joy.X(joy)));
    };
  };
  return {
      {"_n_getX", 1, position(false)},
      {"_n_getY", 1, position(true)},
      {"_n_left", 1, direction(TJoystickState::kLeft)},
      {"_n_right", 1, direction(TJoystickState::kRight)},
      {"_n_up", 1, direction(TJoystickState::kUp)},
      {"_n_down", 1, direction(TJoystickState::kDown)},
      {"_n_getButtons", 2,
       [&vm, &d](TScriptValue& r, int32_t n) {
         const TNativeArgs args(vm, r, n);
         // Button numbers wrap at 32, negative ones too.
         const int button = args.Int(1) & (TJoystickState::kButtons - 1);
         const int joy = JoyArg(args, 2);
         d.Joy.PollJoystick(d.Joysticks(), joy);
         SetInt(r, d.Joy.CountButton(joy, button));
       }},
  };
}

// ---- The mouse cursor ----

TNativeBindings MouseManagerNatives(TKelvoSystem& system, TInputDevices& d) {
  TVirtualMachine& vm = system.Vm;
  return {
      {"_n_moveCursor", 3,
       [&vm, &d](TScriptValue& r, int32_t n) {
         const TNativeArgs args(vm, r, n);
         // The coordinates are arguments 2 and 3.
         d.Cursor().MoveCursor(args.Int(2), args.Int(3));
       }},
      {"_n_showCursor", 2,
       [&vm, &d](TScriptValue& r, int32_t n) {
         d.Cursor().ShowCursor(TNativeArgs(vm, r, n).Bool(2));
       }},
      {"_n_refreshXY", 1,
       [&system, &d](TScriptValue&, int32_t) {
         int32_t x = 0, y = 0;
         // When the cursor gives no position, the globals keep their last values; a global missing
         // from the tree is skipped on its own.
         if (!d.Cursor().CursorPosition(x, y)) return;
         if (TScriptValue* cell = GlobalCell(system.Tree, globals::kMouseX)) SetInt(*cell, x);
         if (TScriptValue* cell = GlobalCell(system.Tree, globals::kMouseY)) SetInt(*cell, y);
       }},
  };
}

// ---- The input box ----

TFormInput::TFormInput() : caption_(Say(TText::InputCaption)), prompt_(Say(TText::InputPrompt)) {}

void TFormInput::Open(const std::string* caption, const std::string* prompt,
                      const std::string* text) {
  if (caption) caption_ = *caption;
  if (prompt) prompt_ = *prompt;
  if (text) {
    // For example, if the 4096th byte begins a double-byte character, PreviousChar of the
    // 4096-byte cut answers 4095, so the field keeps 4095 bytes.
    text_ = text->substr(0, kMaxText);
    // A cut through a double-byte character drops its lead byte.
    if (text->size() > kMaxText && PreviousChar(text_, text_.size()) == text_.size() - 1 &&
        IsLeadByte(static_cast<unsigned char>(text_.back())))
      text_.pop_back();
  }
  // The caret goes to the end whether or not the text was replaced.
  caret_ = text_.size();
  visible_ = true;
  status_ = 0;
  ++openings_;
}

void TFormInput::Type(std::string_view utf8) {
  if (!visible_) return;
  // Control characters (line ends, tabs) do not go into a one-line field.
  std::string clean;
  // The filter goes byte by byte; every byte of a UTF-8 multibyte sequence is 0x80 or above and
  // passes.
  for (char c : utf8)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean += c;
  const std::string sjis = Utf8ToSjis(clean);
  // Only whole characters fit.
  size_t room = kMaxText > text_.size() ? kMaxText - text_.size() : 0, take = 0;
  // Example: with room 3 and the converted text A, a double-byte character, then B, take stops at
  // 3 and B is dropped; a lead byte left alone at the end of the conversion is dropped too.
  while (take < sjis.size()) {
    const size_t len = IsLeadByte(static_cast<unsigned char>(sjis[take])) ? 2 : 1;
    if (take + len > room || take + len > sjis.size()) break;
    take += len;
  }
  // Whatever did not fit is discarded.
  text_.insert(caret_, sjis, 0, take);
  caret_ += take;
}

void TFormInput::Backspace() {
  if (!visible_ || caret_ == 0) return;
  // A whole character goes, both bytes of a double-byte one.
  const size_t from = PreviousChar(text_, caret_);
  text_.erase(from, caret_ - from);
  caret_ = from;
}

void TFormInput::Delete() {
  if (!visible_ || caret_ >= text_.size()) return;
  text_.erase(caret_, CharLength(text_, caret_));
}

void TFormInput::CaretLeft() {
  // Caret moves work whether or not the box is visible.
  if (caret_ > 0) caret_ = PreviousChar(text_, caret_);
}

void TFormInput::CaretRight() {
  if (caret_ < text_.size()) caret_ += CharLength(text_, caret_);
}

void TFormInput::Ok() {
  if (!visible_) return;
  // Only an open box takes a button, so a second OK or Cancel after closing cannot change the
  // status.
  status_ = 1;
  visible_ = false;
}

void TFormInput::Cancel() {
  if (!visible_) return;
  status_ = 2;
  visible_ = false;
}

TNativeBindings InputBoxNatives(TVirtualMachine& vm, TInputDevices& d) {
  return {
      {"_n_open", 0,
       [&vm, &d](TScriptValue& r, int32_t n) {
         const TNativeArgs args(vm, r, n);
         // Each argument the call passed, unless null, replaces its text.
         std::string texts[3];
         const std::string* given[3] = {nullptr, nullptr, nullptr};
         // The loop stops at the first argument the call did not pass, while a null one is skipped
         // and later ones still count; texts holds the copies that given points at until Open
         // takes them.
         for (int32_t i = 1; i <= 3 && args.Has(i); ++i) {
           if (args.Cell(i).Tag == vkNull) continue;
           texts[i - 1] = args.Str(i);
           given[i - 1] = &texts[i - 1];
         }
         d.InputBox.Open(given[0], given[1], given[2]);
       }},
      {"_n_getStatus", 0, [&d](TScriptValue& r, int32_t) { SetInt(r, d.InputBox.InputStatus()); }},
      {"_n_getText", 0,
       [&vm, &d](TScriptValue& r, int32_t) { SetString(vm, r, d.InputBox.Text()); }},
  };
}

}  // namespace kelvo
