// The console's view: the filter, then the lines in a scrolling region that follows the
// newest line while it is scrolled to the end; and the error banner over the game.
#include <imgui.h>

#include <string>

#include "app/Console.h"
#include "app/Ui.h"
#include "app/UiDraw.h"
#include "platform/ShiftJis.h"

namespace kelvo {

namespace {

// Inks are 0xBBGGRR values with red in the low byte, which is why 0x0000C0 is dark red.
constexpr uint32_t kErrorInk = 0x0000C0;    // dark red
constexpr uint32_t kWarningInk = 0x006090;  // brown
constexpr uint32_t kLogInk = 0x707070;      // the player's own lines, grey
constexpr uint32_t kBannerFace = 0x2020B0;  // red
constexpr float kBannerHeight = 18;

uint32_t InkOf(TConsoleKind kind) {
  switch (kind) {
    case TConsoleKind::Error:
      return kErrorInk;
    case TConsoleKind::Warning:
      return kWarningInk;
    case TConsoleKind::Log:
      return kLogInk;
    case TConsoleKind::Print:
      break;
  }
  // Print lines fall through to the ordinary ink kInk.
  return kInk;
}

}  // namespace

void TConsole::Draw(TUi& ui) {
  // Size and centring apply only on first use, so later the window keeps wherever the user moved
  // or resized it.
  ImGui::SetNextWindowSize(ImVec2(420, 220), ImGuiCond_FirstUseEver);
  CentreNextWindow(ImGuiCond_FirstUseEver);
  const std::string caption = std::string(kCaption) + "##console";
  ui.NeedGlyphs(caption);
  ui.NeedGlyphs(kErrorsOnlyCaption);
  bool open = true;
  if (!ImGui::Begin(caption.c_str(), &open,
                    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
    // End is required even when Begin returns false, and the close box is still honoured.
    ImGui::End();
    if (!open) open_ = false;
    return;
  }
  ImGui::Checkbox(kErrorsOnlyCaption, &ErrorsOnly);
  ImGui::Separator();
  ImGui::BeginChild("##lines", ImVec2(0, 0), false, ImGuiWindowFlags_HorizontalScrollbar);
  // Read before the lines are emitted, so following depends on where the view was: scroll 300 of
  // max 300 follows, 250 does not.
  const bool atEnd = ImGui::GetScrollY() >= ImGui::GetScrollMaxY();
  for (const TConsoleLine* line : Shown()) {
    const std::string text = SjisToUtf8(line->Text);
    ui.NeedGlyphs(text);
    ImGui::PushStyleColor(ImGuiCol_Text, Colour(InkOf(line->Kind)));
    ImGui::TextUnformatted(text.c_str());
    ImGui::PopStyleColor();
  }
  // The request is cleared even when the view was not at the end, so a view scrolled up stays
  // where it is.
  if (scrollToEnd_ && atEnd) ImGui::SetScrollHereY(1.0f);
  scrollToEnd_ = false;
  ImGui::EndChild();
  ImGui::End();
  if (!open) open_ = false;
}

void TConsole::DrawBanner(TUi& ui, float left, float top, float width) {
  // Reset every call, so BannerCloseRect reads empty whenever no banner is drawn.
  bannerClose_ = {};
  if (banner_.empty()) return;
  ui.NeedGlyphs(banner_);
  ImGui::SetNextWindowPos(ImVec2(left, top));
  ImGui::SetNextWindowSize(ImVec2(width, kBannerHeight));
  ImGui::PushStyleColor(ImGuiCol_WindowBg, Colour(kBannerFace));
  ImGui::PushStyleColor(ImGuiCol_Text, Colour(kPaper));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(4, 2));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  if (ImGui::Begin("##errorbanner", nullptr,
                   ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                       ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoFocusOnAppearing |
                       ImGuiWindowFlags_NoNav)) {
    ImGui::TextUnformatted(banner_.c_str());
    // The close box at the right end; a click on it dismisses the banner.
    ImGui::SameLine(width - 18);
    ImGui::TextUnformatted("x");
    bannerClose_ = LastItemRect();
    if (ImGui::IsItemHovered() && ImGui::IsMouseClicked(ImGuiMouseButton_Left))
      ui.Later([this] { DismissBanner(); });
  }
  ImGui::End();
  // Pops the two style vars and two colours pushed above, whether Begin succeeded or not.
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor(2);
}

}  // namespace kelvo
