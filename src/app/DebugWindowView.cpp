// The debugger window's view: four rows of buttons and edits (the run buttons, 自動実行 and
// the break address; the analyzer, GC and the tests; the code dump's class and function; the
// class move and the selected listing line), then the lists: 関数 and 変数, 機械語, スタック,
// and below them the resource names and the object list.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "app/DebugWindow.h"
#include "app/Debugger.h"
#include "app/Ui.h"
#include "app/UiDraw.h"
#include "platform/ShiftJis.h"

namespace kelvo {

namespace {

constexpr float kButton = 84;
constexpr uint32_t kHoverPaper =
    0xFBF1E5;  // a pale blue  // every button but the class move is this wide
constexpr float kWindowWidth = 552;
constexpr float kWindowHeight = 380;
constexpr float kFuncWidth = 104;
constexpr float kOprWidth = 250;
constexpr float kUpperListHeight = 120;
constexpr float kFilesWidth = 260;
// Where the window first appears: just below the menu bar, at the left.
constexpr float kLeft = 4, kTop = 24;

// The buttons of each row, as ranges of TFormDebug::Buttons().
constexpr size_t kRunButtons = 0, kRunCount = 4;
constexpr size_t kToolButtons = 4, kToolCount = 6;
constexpr size_t kCodeButtons = 10, kCodeCount = 3;
constexpr size_t kMoveButton = 13;

}  // namespace

void TFormDebug::DrawButtons(TUi& ui, size_t first, size_t count) {
  const std::vector<TButton>& buttons = Buttons();
  for (size_t i = first; i < first + count; ++i) {
    if (i > first) ImGui::SameLine();
    const TButton& b = buttons[i];
    ui.NeedGlyphs(b.Caption);
    // The class move's long caption takes the room it needs.
    const float width =
        i == kMoveButton
            ? std::max(2 * kButton + ImGui::GetStyle().ItemSpacing.x,
                       ImGui::CalcTextSize(b.Caption).x + 2 * ImGui::GetStyle().FramePadding.x)
            : kButton;
    // Commands run after the frame: they may end the stop the window is drawn in.
    if (ImGui::Button(b.Caption, ImVec2(width, 0)))
      ui.Later([this, click = b.Click] { (this->*click)(); });
    buttons_[b.Caption] = LastItemRect();
  }
}

void TFormDebug::DrawEdit(TUi& ui, const char* id, std::string& sjis, float width) {
  std::array<char, 512> buffer{};
  const std::string text = SjisToUtf8(sjis);
  ui.NeedGlyphs(text);
  std::strncpy(buffer.data(), text.c_str(), buffer.size() - 1);
  ImGui::SetNextItemWidth(width);
  // The hint names the field while it is empty (EClass, EFunc).
  const char* hint = id + 2;
  if (ImGui::InputTextWithHint(id, hint, buffer.data(), buffer.size()))
    sjis = Utf8ToSjis(buffer.data());
}

void TFormDebug::DrawList(TUi& ui, const char* id, const std::vector<std::string>& lines,
                          int& selected, float width, float height,
                          const std::function<void(size_t)>& clicked,
                          std::map<size_t, TRect>* rects, bool scroll) {
  if (scroll && selected >= 0) {
    const float line = ImGui::GetTextLineHeightWithSpacing();
    ImGui::SetNextWindowScroll(ImVec2(-1, std::max(0.f, selected * line - (height - line) / 2)));
  }
  ImGui::BeginChild(id, ImVec2(width, height), true, ImGuiWindowFlags_HorizontalScrollbar);
  // The line under the mouse is lit more faintly than the selected one.
  ImGui::PushStyleColor(ImGuiCol_HeaderHovered, Colour(kHoverPaper));
  // Only the visible lines are drawn: a listing may have thousands.
  ImGuiListClipper clipper;
  clipper.Begin(static_cast<int>(lines.size()));
  while (clipper.Step()) {
    for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
      const std::string text = SjisToUtf8(lines[i]);
      ui.NeedGlyphs(text);
      const std::string label = text + "##" + std::to_string(i);
      if (ImGui::Selectable(label.c_str(), i == selected) && clicked)
        ui.Later([clicked, i] { clicked(static_cast<size_t>(i)); });
      if (rects) (*rects)[static_cast<size_t>(i)] = LastItemRect();
    }
  }
  ImGui::PopStyleColor();
  ImGui::EndChild();
}

void TFormDebug::Draw(TUi& ui) {
  // What this frame draws is noted afresh (a frame may be built twice, Ui.h).
  buttons_.clear();
  oprLines_.clear();
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(kLeft, kTop), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowSize(ImVec2(std::min(kWindowWidth, display.x - 2 * kLeft),
                                  std::min(kWindowHeight, display.y - kTop - kLeft)),
                           ImGuiCond_FirstUseEver);
  if (focusRequest_) ImGui::SetNextWindowFocus();
  focusRequest_ = false;
  // The caption changes ("停止中", the frame loop's status line); the window stays the same.
  shownCaption_ = SjisToUtf8(debugger_.Caption());
  ui.NeedGlyphs(shownCaption_);
  const std::string title = shownCaption_ + "###debugger";
  bool open = true;
  if (!ImGui::Begin(title.c_str(), &open,
                    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
    ImGui::End();
    if (!open) Close();
    return;
  }
  const bool focused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows);
  if (focused && !wasFocused_) ui.Later([this] { FormActivate(); });
  wasFocused_ = focused;

  // Run buttons, the break address, the run switch.
  DrawButtons(ui, kRunButtons, kRunCount);
  ImGui::SameLine();
  DrawEdit(ui, "##EBreak", debugger_.EBreak, kButton);
  ImGui::SameLine();
  ui.NeedGlyphs(kExecCaption);
  ImGui::Checkbox(kExecCaption, &debugger_.CheckExec());
  checkExec_ = LastItemRect();
  // The analyzer, the collector, the tests.
  DrawButtons(ui, kToolButtons, kToolCount);
  // The code dump, and what the frame loop's last pass left.
  DrawEdit(ui, "##EClass", debugger_.EClass, kButton);
  ImGui::SameLine();
  DrawEdit(ui, "##EFunc", debugger_.EFunc, kButton);
  ImGui::SameLine();
  DrawButtons(ui, kCodeButtons, kCodeCount);
  ImGui::SameLine();
  ImGui::TextUnformatted(debugger_.LPre().c_str());
  // The class move, and the selected listing line.
  DrawButtons(ui, kMoveButton, 1);
  ImGui::SameLine();
  DrawEdit(ui, "##Edit1", debugger_.Edit1, -1);

  // The lists with captions.
  const float spacing = ImGui::GetStyle().ItemSpacing.x;
  const float stackWidth =
      std::max(40.f, ImGui::GetContentRegionAvail().x - kFuncWidth - kOprWidth - 2 * spacing);
  const float captionX = ImGui::GetCursorPosX();
  ui.NeedGlyphs(std::string(kFuncCaption) + kVarCaption + kOprCaption + kStackCaption);
  ImGui::TextUnformatted(kFuncCaption);
  ImGui::SameLine(captionX + kFuncWidth + spacing);
  ImGui::TextUnformatted(kOprCaption);
  ImGui::SameLine(captionX + kFuncWidth + kOprWidth + 2 * spacing);
  ImGui::TextUnformatted(kStackCaption);
  const float halfList = (kUpperListHeight - ImGui::GetTextLineHeightWithSpacing() - 4) / 2;
  ImGui::BeginGroup();
  int noSelection = -1;
  DrawList(
      ui, "##ListFunc", debugger_.ListFunc, SelectedFunc, kFuncWidth, halfList,
      [this](size_t i) { ListFuncClick(i); }, nullptr);
  ImGui::TextUnformatted(kVarCaption);
  DrawList(ui, "##ListVar", debugger_.ListVar, noSelection, kFuncWidth, halfList, {}, nullptr);
  ImGui::EndGroup();
  ImGui::SameLine();
  DrawList(
      ui, "##ListOpr", debugger_.ListOpr, SelectedOpr, kOprWidth, kUpperListHeight,
      [this](size_t i) { ListOprClick(i); }, &oprLines_, scrollRequest_);
  // The scroll holds once the list has been measured with these lines (in the frame before).
  if (scrollRequest_ && oprLinesMeasured_ == debugger_.ListOpr.size())
    scrollRequest_ = false;
  else if (scrollRequest_)
    ui.BuildAgain();
  oprLinesMeasured_ = debugger_.ListOpr.size();
  ImGui::SameLine();
  DrawList(ui, "##ListStack", debugger_.ListStack, noSelection, stackWidth, kUpperListHeight, {},
           nullptr);
  const float lowerHeight = std::max(40.f, ImGui::GetContentRegionAvail().y);
  DrawList(
      ui, "##LFiles", debugger_.LFiles, SelectedFile, kFilesWidth, lowerHeight,
      [this](size_t i) { LFilesClick(i); }, nullptr);
  ImGui::SameLine();
  DrawList(ui, "##ListObj", debugger_.ListObj, noSelection, -1, lowerHeight, {}, nullptr);
  ImGui::End();
  if (!open) Close();
}

}  // namespace kelvo
