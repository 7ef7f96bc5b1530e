// The input box's view: a window over the main window with the prompt, the field (its text,
// what the input method composes underlined at the caret, the caret) and the two buttons.
#include <imgui.h>

#include <algorithm>
#include <string>

#include "app/InputBoxWindow.h"
#include "app/Ui.h"
#include "app/UiDraw.h"
#include "natives/InputNatives.h"
#include "platform/ShiftJis.h"
#include "platform/Texts.h"

namespace kelvo {

namespace {

// Places inside the client area, in pixels from its top-left corner; the field starts at 8 and is
// 281 wide, so it ends at 289.
constexpr float kFieldLeft = 8, kFieldTop = 24, kFieldWidth = 281, kFieldHeight = 21;
constexpr float kButtonTop = 48, kButtonHeight = 22;
constexpr float kOkLeft = 130, kCancelLeft = 212;

}  // namespace

void TInputBoxWindow::Draw(TUi& ui) {
  const std::string caption = SjisToUtf8(box_.Caption()) + "##inputbox";
  ui.NeedGlyphs(caption);
  // A fresh opening comes to the middle of the main window.
  const bool fresh = shownOpening_ != box_.Openings();
  shownOpening_ = box_.Openings();
  CentreNextWindow(fresh ? ImGuiCond_Always : ImGuiCond_Appearing);
  ImGui::SetNextWindowContentSize(ImVec2(kWidth, kHeight));
  // Zero padding makes the cursor origin the client area's corner, so the constants above are
  // client coordinates; the style is popped right after Begin because only the window itself needs
  // it.
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  bool open = true;
  // The close box sets open to false; End is called whether or not the window is shown.
  const bool shown = ImGui::Begin(caption.c_str(), &open,
                                  ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse |
                                      ImGuiWindowFlags_NoSavedSettings);
  ImGui::PopStyleVar();
  if (shown) {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const std::string prompt = SjisToUtf8(box_.Prompt());
    ui.NeedGlyphs(prompt);
    draw->AddText(ImVec2(origin.x + 8, origin.y + 8), Colour(kInk), prompt.c_str());

    // The field: white and sunken; the text with the composition at the caret, its end shown
    // when it is wider than the field.
    const ImVec2 field(origin.x + kFieldLeft, origin.y + kFieldTop);
    const ImVec2 fieldEnd(field.x + kFieldWidth, field.y + kFieldHeight);
    draw->AddRectFilled(field, fieldEnd, Colour(kPaper));
    DrawSunken(*draw, {static_cast<int32_t>(field.x), static_cast<int32_t>(field.y),
                       static_cast<int32_t>(fieldEnd.x), static_cast<int32_t>(fieldEnd.y)});
    const std::string& text = box_.Text();
    // The caret is a byte offset into the Shift-JIS text, so the text is split there before each
    // half is converted to UTF-8.
    const std::string before = SjisToUtf8(text.substr(0, box_.Caret()));
    const std::string after = SjisToUtf8(text.substr(box_.Caret()));
    ui.NeedGlyphs(before + composing_ + after);
    const float beforeWidth = ImGui::CalcTextSize(before.c_str()).x;
    const float composingWidth = ImGui::CalcTextSize(composing_.c_str()).x;
    const float caretX = beforeWidth + composingWidth;
    const float inner = kFieldWidth - 6;
    // Once the caret plus 2 pixels passes the inner width of 275, the text shifts left by the
    // excess: caretX 300 gives a scroll of 27, which keeps the caret just inside the field's right
    // edge.
    const float scroll = std::max(0.f, caretX + 2 - inner);
    const float x = field.x + 3 - scroll, y = field.y + 4;
    // Clips just inside the sunken border, so scrolled-off text is not drawn over it.
    draw->PushClipRect(ImVec2(field.x + 2, field.y + 1), ImVec2(fieldEnd.x - 2, fieldEnd.y - 1),
                       true);
    draw->AddText(ImVec2(x, y), Colour(kInk), before.c_str());
    if (!composing_.empty()) {
      draw->AddText(ImVec2(x + beforeWidth, y), Colour(kInk), composing_.c_str());
      // The composition is underlined from its start to the caret, one pixel below the line of
      // text.
      draw->AddLine(ImVec2(x + beforeWidth, y + TUi::kFontPixels + 1),
                    ImVec2(x + caretX, y + TUi::kFontPixels + 1), Colour(kInk));
    }
    draw->AddText(ImVec2(x + caretX, y), Colour(kInk), after.c_str());
    draw->AddRectFilled(ImVec2(x + caretX, y), ImVec2(x + caretX + 1, y + TUi::kFontPixels),
                        Colour(kInk));
    draw->PopClipRect();
    // Remembered for Caret(), where the input method places its window.
    caret_ = {static_cast<int32_t>(x + caretX), static_cast<int32_t>(field.y),
              static_cast<int32_t>(x + caretX) + 1, static_cast<int32_t>(fieldEnd.y)};

    ImGui::SetCursorScreenPos(ImVec2(origin.x + kOkLeft, origin.y + kButtonTop));
    // The box acts on OK and キャンセル while the window is still being built; End still follows.
    if (ImGui::Button("OK", ImVec2(kButtonWidth, kButtonHeight))) box_.Ok();
    okButton_ = LastItemRect();
    ImGui::SetCursorScreenPos(ImVec2(origin.x + kCancelLeft, origin.y + kButtonTop));
    if (ImGui::Button(Caption(TText::CancelButton), ImVec2(kButtonWidth, kButtonHeight)))
      box_.Cancel();
    cancelButton_ = LastItemRect();
    // Moves the cursor to the client area's bottom, so the auto-resized window's content reaches
    // kHeight.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y + kHeight));
  }
  ImGui::End();
  // The close box closes the box through Closed, after End.
  if (!open) Closed();
}

}  // namespace kelvo
