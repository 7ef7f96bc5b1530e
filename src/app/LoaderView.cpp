// The loader window's view: white, its picture, the text and the growing bar, above the main
// window's other windows.
#include <imgui.h>
#include <imgui_internal.h>

#include "app/LoaderWindow.h"
#include "app/Ui.h"
#include "app/UiDraw.h"

namespace kelvo {

// Placed at bounds_ on every frame, so FormCreate's centring decides where it draws; padding and
// border are zeroed so that draw-list coordinates match the window's own pixels.
void TLoaderWindow::Draw(TUi& ui) {
  const ImVec2 origin(static_cast<float>(bounds_.Left), static_cast<float>(bounds_.Top));
  const ImVec2 size(static_cast<float>(bounds_.Width()), static_cast<float>(bounds_.Height()));
  ImGui::SetNextWindowPos(origin);
  ImGui::SetNextWindowSize(size);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::Begin("##loader", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoNav |
                   ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoScrollWithMouse);
  // Raised on every frame, not only when it appears, so windows drawn later in the frame still end
  // up beneath it.
  ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImVec2 end(origin.x + size.x, origin.y + size.y);
  draw->AddRectFilled(origin, end, Colour(kPaper));
  // The picture is drawn at its own size from the top-left corner; without a texture only the
  // white fill remains.
  if (void* texture = ui.Texture(picture_))
    draw->AddImage(texture, origin,
                   ImVec2(origin.x + static_cast<float>(picture_->Width()),
                          origin.y + static_cast<float>(picture_->Height())));
  draw->AddText(ui.LoaderFont(), TUi::kLoaderFontPixels,
                ImVec2(origin.x + kTextX, origin.y + kTextY), Colour(kInk), kText);
  // The bar appears only once Timer1Timer has grown it past zero, and fills the bottom kBarRows
  // rows.
  if (barWidth_ > 0)
    draw->AddRectFilled(ImVec2(origin.x, end.y - kBarRows),
                        ImVec2(origin.x + static_cast<float>(barWidth_), end.y),
                        Colour(kBarColour));
  // The picture is a link to the maker's page.
  if (ImGui::InvisibleButton("##splash", size)) ui.Later([this] { Image1Click(); });
  // The hand cursor marks the whole window as a link; the click itself goes through ui.Later, so
  // the page opens outside the drawing.
  if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  ImGui::End();
  ImGui::PopStyleVar(2);
}

}  // namespace kelvo
