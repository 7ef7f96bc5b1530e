// The main window's view: the menu bar, the status bar and the object menu, drawn with ImGui.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "app/MainWindow.h"
#include "app/UiDraw.h"

namespace kelvo {

namespace {

// The status bar's window is a fixed strip: no title or border, not movable, not saved to
// settings, not raised when clicked, and no keyboard navigation or wheel scrolling.
constexpr ImGuiWindowFlags kBarFlags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoBringToFrontOnFocus |
    ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoScrollWithMouse;

// An ImGui label: the caption as shown, made unique by its place.
std::string Label(const std::string& caption, size_t index) {
  // The part after "##" is not displayed but keeps ImGui's IDs apart when two entries show the
  // same caption; "ファイル(&F)" at index 0 becomes "ファイル(F)##0".
  return ShownCaption(caption) + "##" + std::to_string(index);
}

}  // namespace

void TMainWindow::DrawMainWindow() {
  // What this frame draws is noted afresh (a frame may be built twice, Ui.h).
  layout_ = {};
  panelRects_.clear();
  // A close request shuts every open popup, the object menu included, and drops a pending keyboard
  // open so nothing reopens in the same frame; ImGui's call expects the level to be below the
  // popup stack's size, so it is made only when a popup is open.
  if (closeMenusRequest_) {
    if (!GImGui->OpenPopupStack.empty()) ImGui::ClosePopupToLevel(0, true);
    closeMenusRequest_ = false;
    openMenuRequest_ = -1;
  }
  DrawMenuBar();
  if (screen_.StatusBarVisible()) DrawStatusBar();
  DrawObjectMenu();
  // The console banner lies along the game area's top, at y = GameTop() (20), across the client
  // width.
  console_.DrawBanner(ui_, 0, static_cast<float>(GameTop()),
                      static_cast<float>(screen_.ClientWidth()));
  windows_.Draw(ui_);
}

void TMainWindow::DrawMenuBar() {
  // When the bar is not drawn, layout_ keeps no titles for this frame.
  if (!ImGui::BeginMainMenuBar()) return;
  for (size_t i = 0; i < menus_.size(); ++i) {
    const std::string label = Label(menus_[i].Caption, i);
    ui_.NeedGlyphs(label);
    // A keyboard open first closes whatever popup is open, then the request is cleared so the menu
    // is opened only once.
    if (openMenuRequest_ == static_cast<int>(i)) {
      // A menu opened from the keyboard: as if its title had been clicked.
      if (!GImGui->OpenPopupStack.empty()) ImGui::ClosePopupToLevel(0, false);
      ImGui::OpenPopup(label.c_str());
      openMenuRequest_ = -1;
    }
    const float left = ImGui::GetCursorScreenPos().x;
    const bool open = ImGui::BeginMenu(label.c_str());
    if (open) {
      // Only one bar menu is open at a time, so Open holds that menu's index.
      layout_.Open = static_cast<int>(i);
      DrawItems(menus_[i].Items, &layout_.Items, false);
      ImGui::EndMenu();
    }
    // The title's rectangle runs from the cursor before the title to the cursor after it, less the
    // spacing: a title starting at 8 with the cursor then at 60 and spacing 8 gives 8..52, 20
    // pixels high.
    const float right = ImGui::GetCursorScreenPos().x - ImGui::GetStyle().ItemSpacing.x;
    layout_.Titles.push_back(
        {static_cast<int32_t>(left), 0, static_cast<int32_t>(right), kMenuBarHeight});
  }
  ImGui::EndMainMenuBar();
}

void TMainWindow::DrawItems(const std::vector<TMenuItem>& items, std::vector<TRect>* rects,
                            bool sub) {
  // Each item, separators included, adds one rectangle, so the rectangles' indices match the
  // items'.
  for (size_t i = 0; i < items.size(); ++i) {
    const TMenuItem& item = items[i];
    if (item.IsSeparator()) {
      ImGui::Separator();
      rects->push_back({});
      continue;
    }
    const std::string label = Label(item.Caption, i);
    ui_.NeedGlyphs(label);
    if (!item.Sub.empty()) {
      const bool open = ImGui::BeginMenu(label.c_str());
      // Taken before the submenu's items are drawn, when the last item is still the title.
      rects->push_back(LastItemRect());
      if (open) {
        // Submenus nest one level: a submenu inside a submenu opens empty.
        if (!sub) {
          layout_.OpenSub = static_cast<int>(i);
          DrawItems(item.Sub, &layout_.SubItems, true);
        }
        ImGui::EndMenu();
      }
      continue;
    }
    const bool checked = item.Checked && item.Checked();
    // A greyed item (no Click, or Enabled answering false) cannot be chosen; a chosen one hands
    // its Click to ui_.Later instead of calling it here.
    if (ImGui::MenuItem(label.c_str(), item.Keys.empty() ? nullptr : item.Keys.c_str(), checked,
                        item.CanChoose()))
      ui_.Later(item.Click);
    rects->push_back(LastItemRect());
  }
}

void TMainWindow::DrawStatusBar() {
  // The bar sits right under the game area: with a game 480 high its top is 20 + 480 = 500.
  const float top = static_cast<float>(GameTop() + screen_.GameHeight());
  const float width = static_cast<float>(screen_.ClientWidth());
  ImGui::SetNextWindowPos(ImVec2(0, top));
  ImGui::SetNextWindowSize(ImVec2(width, static_cast<float>(TFormScr::kStatusBarHeight)));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  if (ImGui::Begin("##statusbar", nullptr, kBarFlags)) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    const float bottom = top + TFormScr::kStatusBarHeight;
    draw->AddRectFilled(ImVec2(0, top), ImVec2(width, top + 1), Colour(kShadow));
    float left = 0;
    for (int i = 0; i < TStatusBar::kPanels; ++i) {
      const std::string& text = statusBar_.Text(i);
      ui_.NeedGlyphs(text);
      // A panel is 50 pixels wide, or as wide as its text needs.
      const float textWidth = ImGui::CalcTextSize(text.c_str()).x;
      // A panel of width 50 gives the rectangle 0..48 and the next panel starts at 50; a 70-pixel
      // text widens its panel to 78.
      const float panel = std::max<float>(TStatusBar::kPanelWidth, textWidth + 8);
      const TRect r{static_cast<int32_t>(left), static_cast<int32_t>(top + 2),
                    static_cast<int32_t>(left + panel - 2), static_cast<int32_t>(bottom)};
      DrawSunken(*draw, r);
      if (!text.empty()) draw->AddText(ImVec2(left + 4, top + 4), Colour(kInk), text.c_str());
      panelRects_.push_back(r);
      left += panel;
    }
  }
  // ImGui needs End whatever Begin answered; the two style variables are popped after it.
  ImGui::End();
  ImGui::PopStyleVar(2);
}

void TMainWindow::DrawObjectMenu() {
  static constexpr const char* kId = "##objectmenu";
  // It opens where the mouse is.
  if (objectMenuRequest_) {
    ImGui::OpenPopup(kId);
    objectMenuRequest_ = false;
  }
  if (!ImGui::BeginPopup(kId)) return;
  // kObjectMenu (-2) in Open makes MenuOpen() true while the object menu shows.
  layout_.Open = kObjectMenu;
  DrawItems(objectMenu_.Items, &layout_.Items, false);
  ImGui::EndPopup();
}

}  // namespace kelvo
