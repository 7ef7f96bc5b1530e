#pragma once
// The look the player's own windows share: the face colour of menus, bars and dialogs, the
// window font ("ＭＳ Ｐゴシック", 9 points: 12 pixels), and raised and sunken edges.
#include <cstdint>

#include "platform/ShiftJis.h"
#include "platform/Surface.h"

namespace kelvo {

inline constexpr uint32_t kFaceColour = 0xF0F0F0;
inline constexpr uint32_t kFieldColour = 0xFFFFFF;
inline constexpr uint32_t kTextColour = 0x000000;
inline constexpr uint32_t kShadowColour = 0xA0A0A0;
inline constexpr uint32_t kHighlightColour = 0xFFFFFF;
inline constexpr uint32_t kDarkColour = 0x404040;
// A chosen menu item: the system's selection blue (red in the low byte).
inline constexpr uint32_t kSelectedColour = 0xD77800;

inline TFontChoice WindowFont() {
  TFontChoice font;
  font.Face = SJ("ＭＳ Ｐゴシック");
  font.Points = 9;
  return font;
}

// An edge one pixel wide around r: dark above and left, light below and right (sunken).
inline void DrawSunken(TSurface& s, TRect r) {
  s.FillRect(r.Left, r.Top, r.Right, r.Top + 1, kShadowColour);
  s.FillRect(r.Left, r.Top, r.Left + 1, r.Bottom, kShadowColour);
  s.FillRect(r.Left, r.Bottom - 1, r.Right, r.Bottom, kHighlightColour);
  s.FillRect(r.Right - 1, r.Top, r.Right, r.Bottom, kHighlightColour);
}

// A button face: light above and left, dark below and right; a default button has a dark
// frame around it.
inline void DrawRaised(TSurface& s, TRect r, bool framed) {
  s.FillRect(r.Left, r.Top, r.Right, r.Bottom, kFaceColour);
  s.FillRect(r.Left, r.Top, r.Right, r.Top + 1, kHighlightColour);
  s.FillRect(r.Left, r.Top, r.Left + 1, r.Bottom, kHighlightColour);
  s.FillRect(r.Left, r.Bottom - 1, r.Right, r.Bottom, kShadowColour);
  s.FillRect(r.Right - 1, r.Top, r.Right, r.Bottom, kShadowColour);
  if (framed) {
    s.FillRect(r.Left - 1, r.Top - 1, r.Right + 1, r.Top, kDarkColour);
    s.FillRect(r.Left - 1, r.Bottom, r.Right + 1, r.Bottom + 1, kDarkColour);
    s.FillRect(r.Left - 1, r.Top, r.Left, r.Bottom, kDarkColour);
    s.FillRect(r.Right, r.Top, r.Right + 1, r.Bottom, kDarkColour);
  }
}

}  // namespace kelvo
