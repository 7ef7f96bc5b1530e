// The message box's view: the box on top as a modal window under the application's title,
// its text wrapped (scrolled when long) and an OK button.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "app/MessageBoxes.h"
#include "app/Ui.h"
#include "app/UiDraw.h"
#include "platform/ShiftJis.h"

namespace kelvo {

namespace {

constexpr float kTextWidth = 360;
constexpr float kMaxTextHeight = 240;

}  // namespace

void TMessageBoxes::Draw(TUi& ui) {
  const TBox& box = boxes_.back();
  const std::string id = Caption + "##message" + std::to_string(box.Number);
  const std::string text = SjisToUtf8(box.Text);
  ui.NeedGlyphs(Caption);
  ui.NeedGlyphs(text);
  if (!ImGui::IsPopupOpen(id.c_str())) ImGui::OpenPopup(id.c_str());
  CentreNextWindow(ImGuiCond_Always);
  if (!ImGui::BeginPopupModal(id.c_str(), nullptr,
                              ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings))
    return;
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  const ImVec2 size = ImGui::CalcTextSize(text.c_str(), nullptr, false, kTextWidth);
  const ImVec2 area(std::min(size.x, kTextWidth) + 2, std::min(size.y, kMaxTextHeight) + 2);
  ImGui::BeginChild("##text", area, false, ImGuiWindowFlags_NoBackground);
  ImGui::PushTextWrapPos(kTextWidth);
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopTextWrapPos();
  ImGui::EndChild();
  ImGui::Spacing();
  // OK in the middle under the text.
  AlignNextItems(kButtonWidth, 0.5f);
  if (ImGui::Button("OK", ImVec2(kButtonWidth, 0))) {
    CloseTop();
    ImGui::CloseCurrentPopup();
  }
  okButton_ = LastItemRect();
  ImGui::EndPopup();
}

}  // namespace kelvo
