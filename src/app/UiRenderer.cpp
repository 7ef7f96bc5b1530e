/*
 * Rasterizes ImGui's draw data in software onto a TSurface. RenderUi walks each command list and
 * draw command, converts its clip rectangle to picture pixels, and passes each group of three
 * indices to Triangle. Triangle scans the clipped bounding box and tests pixel centres against
 * three edge functions. It interpolates colour and texture coordinates barycentrically, and Blend
 * lays the result over the pixel. Shade samples the nearest texel, either from an alpha-only
 * texture or from a picture.
 */
#include "app/UiRenderer.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace kelvo {

namespace {

struct TVertex {
  // Positions stay double so the edge tests work at sub-pixel precision.
  double X, Y;
  float U, V;
  uint32_t Colour;  // ImGui's: red in the low byte, alpha in the high one
};

struct TClip {
  int32_t Left, Top, Right, Bottom;
};

uint32_t Channel(uint32_t colour, int shift) { return (colour >> shift) & 0xFF; }

// The texel under (u, v), nearest, as a colour with alpha; the vertex colour tints it.
uint32_t Shade(const TUiTexture* texture, float u, float v, uint32_t colour) {
  // With no texture, the vertex colour is used unchanged.
  if (!texture) return colour;
  // u from 0 to 1 maps onto texels 0 to Width-1; with Width 256, u = 1 gives 256, which the clamp
  // brings back to 255.
  const int32_t x =
      std::clamp(static_cast<int32_t>(std::floor(u * texture->Width)), 0, texture->Width - 1);
  const int32_t y =
      std::clamp(static_cast<int32_t>(std::floor(v * texture->Height)), 0, texture->Height - 1);
  if (texture->Alpha) {
    // Only alpha is scaled by the texel; for example, a vertex alpha of 255 and a texel of 128
    // give alpha 128, with RGB left as the vertex colour.
    const uint32_t alpha = Channel(colour, 24) * texture->Alpha[y * texture->Width + x] / 255;
    return (colour & 0xFFFFFF) | (alpha << 24);
  }
  // Each channel of the texel is multiplied by the tint, so a white vertex colour keeps the texel
  // as it is, while alpha comes from the vertex.
  const uint32_t texel = texture->Picture->Pixel(x, y);
  uint32_t out = colour & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8)
    out |= (Channel(texel, shift) * Channel(colour, shift) / 255) << shift;
  return out;
}

void Blend(uint32_t& pixel, uint32_t colour) {
  const uint32_t alpha = Channel(colour, 24);
  // Zero alpha leaves the pixel alone. Full alpha replaces it, and the written pixel never carries
  // an alpha byte.
  if (alpha == 0) return;
  if (alpha == 255) {
    pixel = colour & 0xFFFFFF;
    return;
  }
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8)
    out |= ((Channel(colour, shift) * alpha + Channel(pixel, shift) * (255 - alpha) + 127) / 255)
           << shift;
  pixel = out;
}

// Whether a point on the edge from p to q belongs to the triangle: on its top or left edges
// only, so that triangles sharing an edge (the two of a rectangle) cover each pixel once.
bool TopLeft(const TVertex& p, const TVertex& q) {
  const double dx = q.X - p.X, dy = q.Y - p.Y;
  return dy < 0 || (dy == 0 && dx > 0);
}

// Fills the pixels whose centres lie in the triangle, within the clip rectangle.
void Triangle(TSurface& target, TVertex a, TVertex b, TVertex c, const TUiTexture* texture,
              TClip clip) {
  // This is twice the signed area. A zero-area triangle draws nothing, and swapping b and c makes
  // the area positive so that inside points get positive weights.
  double area = (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
  if (area == 0) return;
  if (area < 0) {
    std::swap(b, c);
    area = -area;
  }
  // The bounding box is rounded outward and cut to the clip rectangle; right and bottom are
  // exclusive.
  const int32_t left =
      std::max(clip.Left, static_cast<int32_t>(std::floor(std::min({a.X, b.X, c.X}))));
  const int32_t right =
      std::min(clip.Right, static_cast<int32_t>(std::ceil(std::max({a.X, b.X, c.X}))));
  const int32_t top =
      std::max(clip.Top, static_cast<int32_t>(std::floor(std::min({a.Y, b.Y, c.Y}))));
  const int32_t bottom =
      std::min(clip.Bottom, static_cast<int32_t>(std::ceil(std::max({a.Y, b.Y, c.Y}))));
  if (left >= right || top >= bottom) return;
  // Edge functions, positive inside: the weight of the opposite vertex times the area.
  struct TEdge {
    double Dx, Dy, X0, Y0;
    bool Inclusive;
    double At(double x, double y) const { return Dx * (y - Y0) - Dy * (x - X0); }
  };
  const TEdge edges[3] = {{c.X - b.X, c.Y - b.Y, b.X, b.Y, TopLeft(b, c)},   // weight of a
                          {a.X - c.X, a.Y - c.Y, c.X, c.Y, TopLeft(c, a)},   // weight of b
                          {b.X - a.X, b.Y - a.Y, a.X, a.Y, TopLeft(a, b)}};  // weight of c
  // When colour and uv agree at all three corners, every pixel gets the same shaded colour, so it
  // is computed once.
  const bool flat = a.Colour == b.Colour && b.Colour == c.Colour;
  const bool solid = a.U == b.U && b.U == c.U && a.V == b.V && b.V == c.V;
  const uint32_t solidColour = flat && solid ? Shade(texture, a.U, a.V, a.Colour) : 0;
  for (int32_t y = top; y < bottom; ++y) {
    uint32_t* row = target.Row(y);
    // Pixels are sampled at their centres.
    const double py = y + 0.5;
    for (int32_t x = left; x < right; ++x) {
      const double px = x + 0.5;
      double w[3];
      bool inside = true;
      for (int e = 0; e < 3 && inside; ++e) {
        w[e] = edges[e].At(px, py);
        inside = w[e] > 0 || (w[e] == 0 && edges[e].Inclusive);
      }
      if (!inside) continue;
      if (flat && solid) {
        Blend(row[x], solidColour);
        continue;
      }
      // Barycentric weights that sum to 1.
      const double l0 = w[0] / area, l1 = w[1] / area, l2 = w[2] / area;
      uint32_t colour = a.Colour;
      if (!flat) {
        colour = 0;
        // All four channels are interpolated, alpha included.
        for (int shift = 0; shift < 32; shift += 8) {
          const double v = l0 * Channel(a.Colour, shift) + l1 * Channel(b.Colour, shift) +
                           l2 * Channel(c.Colour, shift);
          colour |= static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L)) << shift;
        }
      }
      const float u = solid ? a.U : static_cast<float>(l0 * a.U + l1 * b.U + l2 * c.U);
      const float v = solid ? a.V : static_cast<float>(l0 * a.V + l1 * b.V + l2 * c.V);
      Blend(row[x], Shade(texture, u, v, colour));
    }
  }
}

}  // namespace

void RenderUi(const ImDrawData& data, TSurface& target) {
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& list = *data.CmdLists[n];
    for (const ImDrawCmd& cmd : list.CmdBuffer) {
      if (cmd.UserCallback) continue;  // the player's views use none
      // ClipRect is in display space. Subtracting DisplayPos gives picture pixels, and the clip is
      // cut to the picture so nothing outside it is touched.
      const TClip clip{
          std::max(0, static_cast<int32_t>(cmd.ClipRect.x - data.DisplayPos.x)),
          std::max(0, static_cast<int32_t>(cmd.ClipRect.y - data.DisplayPos.y)),
          std::min(target.Width(), static_cast<int32_t>(cmd.ClipRect.z - data.DisplayPos.x)),
          std::min(target.Height(), static_cast<int32_t>(cmd.ClipRect.w - data.DisplayPos.y))};
      if (clip.Left >= clip.Right || clip.Top >= clip.Bottom) continue;
      const auto* texture = static_cast<const TUiTexture*>(cmd.GetTexID());
      auto vertex = [&](ImDrawIdx index) {
        // Indices count from the command's VtxOffset.
        const ImDrawVert& v = list.VtxBuffer[cmd.VtxOffset + index];
        return TVertex{v.pos.x - data.DisplayPos.x, v.pos.y - data.DisplayPos.y, v.uv.x, v.uv.y,
                       v.col};
      };
      // The i + 2 < ElemCount test skips a trailing incomplete triangle.
      for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
        const ImDrawIdx* idx = &list.IdxBuffer[cmd.IdxOffset + i];
        Triangle(target, vertex(idx[0]), vertex(idx[1]), vertex(idx[2]), texture, clip);
      }
    }
  }
}

}  // namespace kelvo
