#pragma once
// What the ImGui views of the player's windows share: their colours (red in the low byte, as
// every colour of the system), sunken edges, the rectangle of the item just drawn, and
// windows placed in the middle of the main window.
#include <imgui.h>

#include <algorithm>
#include <cstdint>

#include "platform/Surface.h"

namespace kelvo {

inline constexpr uint32_t kInk = 0x000000;
inline constexpr uint32_t kFace = 0xF0F0F0;
inline constexpr uint32_t kShadow = 0xA0A0A0;
inline constexpr uint32_t kHighlight = 0xFFFFFF;
inline constexpr uint32_t kPaper = 0xFFFFFF;

// The width of a dialog's buttons (OK, キャンセル), and the room between two of them.
inline constexpr float kButtonWidth = 75;
inline constexpr float kButtonGap = 8;

// A system colour as ImGui's packed colour (which also keeps red in the low byte), opaque.
inline ImU32 Colour(uint32_t colour) { return (colour & 0xFFFFFF) | 0xFF000000u; }

// An edge one pixel wide around r: dark above and left, light below and right.
inline void DrawSunken(ImDrawList& draw, TRect r) {
  const float l = static_cast<float>(r.Left), t = static_cast<float>(r.Top);
  const float rr = static_cast<float>(r.Right), b = static_cast<float>(r.Bottom);
  draw.AddRectFilled(ImVec2(l, t), ImVec2(rr, t + 1), Colour(kShadow));
  draw.AddRectFilled(ImVec2(l, t), ImVec2(l + 1, b), Colour(kShadow));
  draw.AddRectFilled(ImVec2(l, b - 1), ImVec2(rr, b), Colour(kHighlight));
  draw.AddRectFilled(ImVec2(rr - 1, t), ImVec2(rr, b), Colour(kHighlight));
}

// The rectangle of the last item drawn, in picture pixels.
inline TRect LastItemRect() {
  const ImVec2 min = ImGui::GetItemRectMin(), max = ImGui::GetItemRectMax();
  return {static_cast<int32_t>(min.x), static_cast<int32_t>(min.y), static_cast<int32_t>(max.x),
          static_cast<int32_t>(max.y)};
}

// Moves the cursor so that items `width` wide that follow on the line stand in the window's
// content at `where`: 0.5 in the middle, 1 at the right edge.
inline void AlignNextItems(float width, float where) {
  const float room = ImGui::GetWindowContentRegionMax().x - ImGui::GetWindowContentRegionMin().x;
  ImGui::SetCursorPosX(ImGui::GetCursorPosX() + std::max(0.f, (room - width) * where));
}

// The next window appears in the middle of the main window.
inline void CentreNextWindow(ImGuiCond when = ImGuiCond_Appearing) {
  const ImVec2 size = ImGui::GetIO().DisplaySize;
  ImGui::SetNextWindowPos(ImVec2(size.x / 2, size.y / 2), when, ImVec2(0.5f, 0.5f));
}

}  // namespace kelvo
