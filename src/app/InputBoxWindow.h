#pragma once
// The input box's window: the box "入力" (natives/InputNatives.h) over the main window, without
// stopping the game — its prompt, an edit field and the buttons "OK" (also Enter) and
// "キャンセル" (also Escape). The user's typing, keys (Backspace, Delete, the arrows, Home, End,
// Ctrl+V) and clicks go to the box; text arrives from the input method as UTF-8 and is kept
// as Shift-JIS, and what the input method is still composing shows underlined at the caret.
#include <cstdint>
#include <functional>
#include <string>

#include "app/ToolWindows.h"
#include "platform/Surface.h"

namespace kelvo {

class TFormInput;

class TInputBoxWindow : public TToolWindow {
 public:
  // The client area: 295 x 72 pixels, the prompt at (8, 8), the field at (8, 24), 281 wide.
  static constexpr int32_t kWidth = 295;
  static constexpr int32_t kHeight = 72;

  explicit TInputBoxWindow(TFormInput& box) : box_(box) {}

  void Text(const std::string& utf8);
  void Composition(const std::string& utf8) { composing_ = utf8; }
  const std::string& Composing() const { return composing_; }
  // The window's close box: the box closes with status 0.
  void Closed();
  // Ctrl+V pastes what this answers (UTF-8).
  std::function<std::string()> Clipboard;
  // Where the field's caret was drawn last, in picture pixels (the input method's place).
  TRect Caret() const { return caret_; }
  // Where the buttons were drawn last, in picture pixels.
  TRect OkRect() const { return okButton_; }
  TRect CancelRect() const { return cancelButton_; }
  TFormInput& Box() { return box_; }

  // ---- TToolWindow ----
  bool IsOpen() const override;
  // The editing keys, Enter (OK) and Escape (キャンセル); while the input method composes,
  // its keys are its own.
  bool KeyTyped(int virtualKey) override;
  void Draw(TUi& ui) override;
  // Whether Ctrl is held, for Ctrl+V (the main window keeps the modifiers).
  std::function<bool()> CtrlHeld;

 private:
  TFormInput& box_;
  std::string composing_;  // UTF-8
  TRect caret_;
  TRect okButton_, cancelButton_;
  int64_t shownOpening_ = -1;  // the opening the window was last placed for
};

}  // namespace kelvo
