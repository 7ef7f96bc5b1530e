#pragma once
// Draws what ImGui drew (its draw data: textured, coloured triangles under clip rectangles)
// onto one of our surfaces, blending by the colours' alpha as ImGui's own renderers do. The
// textures are the font atlas (alpha values) and pictures (surfaces). Plain C++: no display,
// no SDL, so the player's windows look the same in a window and in a test.
#include <cstdint>

#include "platform/Surface.h"

struct ImDrawData;

namespace kelvo {

// What an ImTextureID points to: an alpha map (the font atlas) or a picture.
struct TUiTexture {
  const uint8_t* Alpha = nullptr;  // Width x Height values, row by row
  const TSurface* Picture = nullptr;
  int32_t Width = 0;
  int32_t Height = 0;
};

// Draws the draw data over the surface (its pixels at the display's origin).
void RenderUi(const ImDrawData& data, TSurface& target);

}  // namespace kelvo
