#include "app/InputBoxView.h"

#include <algorithm>

#include "app/WindowLook.h"
#include "natives/InputNatives.h"
#include "platform/ShiftJis.h"

namespace kelvo {

namespace {

bool Inside(TRect r, int32_t x, int32_t y) {
  return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

}  // namespace

void TInputBoxView::Sync(TGameWindow& window) {
  if (box_.Visible()) {
    // Drawn and shown again only when something it shows changed.
    const std::string state = std::to_string(box_.Openings()) + '\n' + box_.Caption() + '\n' +
                              box_.Prompt() + '\n' + std::to_string(box_.Caret()) + '\n' +
                              composing_ + '\n' + box_.Text();
    if (shown_ && state == shownState_) return;
    window.ShowDialog(Draw(), SjisToUtf8(box_.Caption()), kField);
    shown_ = true;
    shownState_ = state;
  } else if (shown_) {
    composing_.clear();
    window.HideDialog();
    shown_ = false;
  }
}

const TSurface& TInputBoxView::Draw() {
  TSurface& s = picture_;
  s.Font = WindowFont();
  s.Fill(kFaceColour);
  fonts_.DrawText(s, kLabel.Left, kLabel.Top, box_.Prompt(), kTextColour);

  // The field: a sunken white box; when the text is wider than it, its end shows.
  s.FillRect(kField.Left, kField.Top, kField.Right, kField.Bottom, kFieldColour);
  DrawSunken(s, kField);
  // The text with what the input method composes shown at the caret, underlined.
  const std::string composing = Utf8ToSjis(composing_);
  const std::string& text = box_.Text();
  const std::string before = text.substr(0, box_.Caret()), after = text.substr(box_.Caret());
  TSurface line(std::max<int32_t>(1, fonts_.Measure(s, text + composing).Width + 2),
                kField.Height());
  line.Font = s.Font;
  line.Fill(kFieldColour);
  const int32_t beforeWidth = fonts_.Measure(s, before).Width;
  const int32_t caretX = beforeWidth + fonts_.Measure(s, composing).Width;
  fonts_.DrawText(line, 0, 3, before, kTextColour);
  if (!composing.empty()) {
    fonts_.DrawText(line, beforeWidth, 3, composing, kTextColour);
    line.FillRect(beforeWidth, line.Height() - 3, caretX, line.Height() - 2, kTextColour);
  }
  fonts_.DrawText(line, caretX, 3, after, kTextColour);
  line.FillRect(caretX, 3, caretX + 1, line.Height() - 3, kTextColour);
  // The part of the line shown keeps the caret in the field.
  const int32_t inner = kField.Width() - 6;
  const int32_t from = std::max(0, caretX + 2 - inner);
  s.Copy(kField.Left + 3, kField.Top, line, TRect{from, 0, from + inner, line.Height()}, false,
         false);

  DrawButton(kOkButton, "OK", true);
  DrawButton(kCancelButton, SJ("キャンセル"), false);
  return s;
}

void TInputBoxView::DrawButton(TRect r, const std::string& caption, bool isDefault) {
  DrawRaised(picture_, r, isDefault);
  const TTextSize size = fonts_.Measure(picture_, caption);
  fonts_.DrawText(picture_, r.Left + (r.Width() - size.Width) / 2,
                  r.Top + (r.Height() - size.Height) / 2, caption, kTextColour);
}

void TInputBoxView::Text(const std::string& utf8) {
  composing_.clear();
  box_.Type(utf8);
}

void TInputBoxView::Key(int virtualKey) {
  // While the input method composes, its keys are its own.
  if (!composing_.empty()) return;
  switch (virtualKey) {
    case 0x0D: box_.Ok(); break;
    case 0x1B: box_.Cancel(); break;
    case 0x08: box_.Backspace(); break;
    case 0x2E: box_.Delete(); break;
    case 0x25: box_.CaretLeft(); break;
    case 0x27: box_.CaretRight(); break;
    case 0x24: box_.CaretHome(); break;
    case 0x23: box_.CaretEnd(); break;
    default: break;
  }
}

void TInputBoxView::Clicked(int32_t x, int32_t y) {
  if (Inside(kOkButton, x, y)) box_.Ok();
  else if (Inside(kCancelButton, x, y)) box_.Cancel();
}

void TInputBoxView::Closed() {
  composing_.clear();
  box_.Close();
}

}  // namespace kelvo
