// The result window's view: the four order buttons above the table, whose first row holds the
// column titles; each column as wide as its widest cell, numbers at the right of their cells.
#include <imgui.h>

#include <algorithm>
#include <string>

#include "app/TimeAnaResult.h"
#include "app/TimeAnaResultWindow.h"
#include "app/Ui.h"
#include "app/UiDraw.h"
#include "platform/ShiftJis.h"

namespace kelvo {

namespace {

constexpr float kOrderButton = 84;
constexpr float kWindowWidth = 520;
constexpr float kWindowHeight = 300;

// A cell's text at the right of its column.
void RightAligned(const std::string& text) {
  // This is the width left in the cell after the text; when the text is wider, the room is
  // negative and the cursor is not moved left.
  const float room = ImGui::GetContentRegionAvail().x - ImGui::CalcTextSize(text.c_str()).x;
  if (room > 0) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + room);
  ImGui::TextUnformatted(text.c_str());
}

}  // namespace

// Runs in every frame while the window is open. buttons_ is cleared first so ButtonRect reports
// only the buttons drawn in this frame; it stays empty when Begin returns false.
void TFormTimeAnaResult::Draw(TUi& ui) {
  buttons_.clear();
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  CentreNextWindow();
  // The size is capped to the display less a margin and applied only as the window appears, so the
  // player can resize it afterwards.
  ImGui::SetNextWindowSize(
      ImVec2(std::min(kWindowWidth, display.x - 8), std::min(kWindowHeight, display.y - 28)),
      ImGuiCond_Appearing);
  // Show sets focusRequest_; clearing it here brings the window forward once rather than in every
  // frame.
  if (focusRequest_) ImGui::SetNextWindowFocus();
  focusRequest_ = false;
  // The ### suffix gives the window an ID of its own, apart from its visible caption.
  const std::string caption = SjisToUtf8(ResultCaption()) + "###timeanaresult";
  ui.NeedGlyphs(caption);
  bool open = true;
  if (!ImGui::Begin(caption.c_str(), &open,
                    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
    ImGui::End();
    // The close box clears open; Close is called only after End, so Begin and End stay paired.
    if (!open) Close();
    return;
  }
  for (size_t i = 0; i < OrderButtons().size(); ++i) {
    const TOrderButton& b = OrderButtons()[i];
    if (i) ImGui::SameLine();
    ui.NeedGlyphs(b.Caption);
    // A click sorts and refills rows_ at once, so the table drawn below in this same frame already
    // shows the new order.
    if (ImGui::Button(b.Caption, ImVec2(kOrderButton, 0))) SortClick(b.Order);
    buttons_[b.Caption] = LastItemRect();
  }
  const int columns = static_cast<int>(titles_.size());
  // BeginTable is only reached with at least one column.
  if (columns > 0 && ImGui::BeginTable("##grid", columns,
                                       ImGuiTableFlags_Borders | ImGuiTableFlags_ScrollX |
                                           ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg |
                                           ImGuiTableFlags_SizingFixedFit)) {
    // Freezes the header row so it stays in view while the rows scroll.
    ImGui::TableSetupScrollFreeze(0, 1);
    for (int c = 0; c < columns; ++c) {
      const std::string title = SjisToUtf8(titles_[c]);
      ui.NeedGlyphs(title);
      ImGui::TableSetupColumn(title.c_str());
    }
    ImGui::TableHeadersRow();
    for (const std::vector<std::string>& row : rows_) {
      ImGui::TableNextRow();
      // Stops at the shorter of the row and the titles, so a short row leaves its last cells
      // empty.
      for (int c = 0; c < columns && c < static_cast<int>(row.size()); ++c) {
        ImGui::TableSetColumnIndex(c);
        RightAligned(row[c]);
      }
    }
    ImGui::EndTable();
  }
  ImGui::End();
  if (!open) Close();
}

}  // namespace kelvo
