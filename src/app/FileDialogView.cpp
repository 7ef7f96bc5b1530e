// The page file dialog's view: a modal window with the folder, the list of its folders and
// files, the name field, the filter, OK and キャンセル.
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "app/FileDialog.h"
#include "app/Ui.h"
#include "app/UiDraw.h"
#include "platform/ShiftJis.h"
#include "platform/Texts.h"

namespace kelvo {

namespace {

constexpr float kListWidth = 400;
constexpr float kListHeight = 200;

}  // namespace

void TFileDialog::Draw(TUi& ui) {
  const std::string id = Title + "##filedialog";
  ui.NeedGlyphs(id);
  if (!ImGui::IsPopupOpen(id.c_str())) ImGui::OpenPopup(id.c_str());
  CentreNextWindow();
  if (!ImGui::BeginPopupModal(id.c_str(), nullptr,
                              ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings))
    return;
  const std::string folder = SjisToUtf8(folder_);
  ui.NeedGlyphs(folder);
  if (ImGui::Button("..")) Up();
  ImGui::SameLine();
  ImGui::TextUnformatted(folder.c_str());

  // Folders in brackets, then files; a click takes a name, a double click opens it.
  ImGui::BeginChild("##entries", ImVec2(kListWidth, kListHeight), true);
  size_t chosen = entries_.size(), opened = entries_.size();
  for (size_t i = 0; i < entries_.size(); ++i) {
    const DirEntry& e = entries_[i];
    const std::string name = SjisToUtf8(e.name);
    ui.NeedGlyphs(name);
    const std::string label = (e.isDirectory ? "[" + name + "]" : name) + "##" + std::to_string(i);
    if (ImGui::Selectable(label.c_str(), !e.isDirectory && e.name == Name,
                          ImGuiSelectableFlags_AllowDoubleClick)) {
      if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))
        opened = i;
      else
        chosen = i;
    }
  }
  ImGui::EndChild();

  // The name field edits the name (UTF-8 on the screen, Shift-JIS in the dialog).
  std::array<char, 1024> buffer{};
  const std::string name = SjisToUtf8(Name);
  std::strncpy(buffer.data(), name.c_str(), buffer.size() - 1);
  ui.NeedGlyphs(name);
  ImGui::TextUnformatted(Caption(TText::FileNameLabel));
  ImGui::SameLine();
  ImGui::SetNextItemWidth(kListWidth - 80);
  if (ImGui::InputText("##name", buffer.data(), buffer.size())) Name = Utf8ToSjis(buffer.data());

  ImGui::TextUnformatted(Caption(TText::FileTypeLabel));
  ImGui::SameLine();
  ImGui::SetNextItemWidth(kListWidth - 80);
  const std::string current = filter_ < filters_.size()
                                  ? filters_[filter_].Name + " (" + filters_[filter_].Pattern + ")"
                                  : std::string();
  ui.NeedGlyphs(current);
  if (ImGui::BeginCombo("##filter", current.c_str())) {
    for (size_t i = 0; i < filters_.size(); ++i) {
      const std::string label = filters_[i].Name + " (" + filters_[i].Pattern + ")";
      ui.NeedGlyphs(label);
      if (ImGui::Selectable(label.c_str(), i == filter_)) SelectFilter(i);
    }
    ImGui::EndCombo();
  }

  AlignNextItems(2 * kButtonWidth + kButtonGap, 1);
  const bool ok = ImGui::Button("OK", ImVec2(kButtonWidth, 0));
  okButton_ = LastItemRect();
  ImGui::SameLine(0, kButtonGap);
  const bool cancel = ImGui::Button(Caption(TText::CancelButton), ImVec2(kButtonWidth, 0));
  cancelButton_ = LastItemRect();
  ImGui::EndPopup();

  // What the user did, once the list is drawn.
  if (opened < entries_.size())
    Open(opened);
  else if (chosen < entries_.size())
    Choose(chosen);
  if (ok) Ok();
  if (cancel) Cancel();
}

}  // namespace kelvo
