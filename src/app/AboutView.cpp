// The About window's view: the upper panel with the project's fields, the lower one with the
// banner, the system's title, the maker's page, the kernel's ID and OK.
#include <imgui.h>

#include <string>

#include "app/AboutWindow.h"
#include "app/MakerPage.h"
#include "app/Ui.h"
#include "app/UiDraw.h"
#include "platform/ShiftJis.h"
#include "platform/Texts.h"

namespace kelvo {

namespace {

constexpr float kLabelColumn = 120;
constexpr ImU32 kLinkColour = 0xFFCC0000;  // blue, as a link

// A text that opens something when clicked: underlined, with the hand over it.
bool Link(const std::string& text) {
  ImGui::PushStyleColor(ImGuiCol_Text, kLinkColour);
  ImGui::TextUnformatted(text.c_str());
  ImGui::PopStyleColor();
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  ImGui::GetWindowDrawList()->AddLine(ImVec2(min.x, max.y), ImVec2(max.x, max.y), kLinkColour);
  if (!ImGui::IsItemHovered()) return false;
  ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  return ImGui::IsItemClicked(ImGuiMouseButton_Left);
}

}  // namespace

void TAboutWindow::Draw(TUi& ui) {
  CentreNextWindow();
  std::string caption = std::string(kCaption) + "##about";
  ui.NeedGlyphs(caption);
  bool open = true;
  if (!ImGui::Begin(caption.c_str(), &open,
                    ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoCollapse |
                        ImGuiWindowFlags_NoSavedSettings)) {
    ImGui::End();
    return;
  }
  // The upper panel: what the game's author wrote.
  ImGui::BeginGroup();
  for (size_t i = 0; i < fields_.size(); ++i) {
    const std::string value = SjisToUtf8(fields_[i].Value);
    ui.NeedGlyphs(fields_[i].Label);
    ui.NeedGlyphs(value);
    ImGui::TextUnformatted(fields_[i].Label);
    ImGui::SameLine(kLabelColumn);
    if (i == kWebField && !value.empty()) {
      if (Link(value)) ui.Later([this] { LWebClick(); });
    } else {
      ImGui::TextUnformatted(value.c_str());
    }
  }
  ImGui::EndGroup();
  ImGui::Separator();
  // The lower panel: the system it was made with.
  if (void* texture = ui.Texture(banner_)) {
    ImGui::Image(texture, ImVec2(static_cast<float>(banner_->Width()),
                                 static_cast<float>(banner_->Height())));
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    if (ImGui::IsItemClicked(ImGuiMouseButton_Left)) ui.Later([this] { Image1Click(); });
  }
  ImGui::TextUnformatted(Caption(TText::AboutMadeWith));
  ImGui::SameLine();
  ImGui::TextUnformatted(labelTitle_.c_str());
  ImGui::SameLine();
  ImGui::TextUnformatted(Caption(TText::AboutMadeWithEnd));
  if (Link(kMakerPageLabel)) ui.Later([this] { Label9Click(); });
  ImGui::TextUnformatted(("Kelvo-kernel-ID : " + kerID_).c_str());
  AlignNextItems(kButtonWidth, 1);
  if (ImGui::Button("OK", ImVec2(kButtonWidth, 0))) BOKClick();
  okButton_ = LastItemRect();
  ImGui::End();
  if (!open) BOKClick();
}

}  // namespace kelvo
