#pragma once
// The input box's window: the box "入力" (natives/InputNatives.h) drawn with our own surfaces
// and fonts as a client area of 295 x 72 — the prompt at (8, 8), the edit field at (8, 24),
// 281 wide, and the buttons "OK" (the default: Enter) and "キャンセル" (Escape) — and the
// user's typing, clicks and keys (Backspace, Delete, the arrows, Home, End) handed back to it. Text arrives from the input method as
// UTF-8 and is stored as Shift-JIS.
#include <cstdint>
#include <string>

#include "platform/Fonts.h"
#include "platform/GameWindow.h"
#include "platform/Surface.h"

namespace kelvo {

class TFormInput;

class TInputBoxView {
 public:
  static constexpr int32_t kWidth = 295;
  static constexpr int32_t kHeight = 72;
  static constexpr TRect kLabel{8, 8, 287, 22};
  static constexpr TRect kField{8, 24, 289, 45};
  static constexpr TRect kOkButton{130, 48, 205, 70};
  static constexpr TRect kCancelButton{212, 48, 287, 70};

  TInputBoxView(TFormInput& box, TFontRenderer& fonts) : box_(box), fonts_(fonts) {}

  // Shows the window while the box is open and hides it once it is closed.
  void Sync(TGameWindow& window);
  // The box's picture as the window shows it.
  const TSurface& Draw();

  // What the window reports of the dialog.
  void Key(int virtualKey);
  void Text(const std::string& utf8);
  void Composition(const std::string& utf8) { composing_ = utf8; }
  void Clicked(int32_t x, int32_t y);
  void Closed();

 private:
  void DrawButton(TRect r, const std::string& caption, bool isDefault);

  TFormInput& box_;
  TFontRenderer& fonts_;
  TSurface picture_{kWidth, kHeight};
  std::string composing_;  // UTF-8, what the input method has not handed over yet
  bool shown_ = false;
  std::string shownState_;  // what the window shows, to tell when it must be drawn again
};

}  // namespace kelvo
