/*
 * Draws each sprite kind and gives its bounds for hit tests, and runs the frame's sprite list.
 * Pattern sprites find their pattern by running number and set the sheet's colour key before
 * copying from it. Bounds are worked out in 64 bits and saturated to the 32-bit range. The list
 * sorts by depth before drawing and tests each owned sprite's bounds against a rectangle to find
 * which objects lie under it.
 */
#include "graphics/Sprites.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "graphics/PatternSheets.h"

namespace kelvo {

bool RectsOverlap(const TRect& a, const TRect& b) {
  const int64_t hwa = (int64_t{a.Right} - a.Left) / 2, hha = (int64_t{a.Bottom} - a.Top) / 2;
  const int64_t hwb = (int64_t{b.Right} - b.Left) / 2, hhb = (int64_t{b.Bottom} - b.Top) / 2;
  const int64_t cxa = a.Left + hwa, cya = a.Top + hha;
  const int64_t cxb = b.Left + hwb, cyb = b.Top + hhb;
  // Rectangles (0,0,10,10) and (10,0,20,10) have centres 5 and 15, and 10 is not below 5 + 5, so
  // rectangles that only touch do not overlap.
  return std::llabs(cxa - cxb) < hwa + hwb && std::llabs(cya - cyb) < hha + hhb;
}

int32_t DeviceAngle(int32_t degrees) {
  const int64_t d = degrees;
  // Negative angles wrap into 0..359: -90 becomes 270, which gives device angle 192, and -360
  // becomes 0.
  const int64_t a = d >= 0 ? d % 360 : (360 - ((-d) % 360)) % 360;
  return static_cast<int32_t>(a * 256 / 360);
}

// ---- TGrpSprite ----

void TGrpSprite::Draw(TSurface& surface) {
  if (Pat < 0) return;
  const TPatRef p = Context.Patterns.Find(Pat);
  if (!p) return;
  SetKeyColor(*p.Sheet, p.Elem->KeyColor);
  const int32_t w = p.Elem->Right - p.Elem->Left;
  const int32_t h = p.Elem->Bottom - p.Elem->Top;
  // Integer halving puts a 9-pixel-wide pattern at X - 4.
  surface.Copy(int64_t{X} - w / 2, int64_t{Y} - h / 2, *p.Sheet->Surface,
               {p.Elem->Left, p.Elem->Top, p.Elem->Right, p.Elem->Bottom}, true, Flip);
}

namespace {

// A bounds coordinate kept in the 32-bit range.
int32_t Saturate(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

TRect TGrpSprite::GetBounds(TSurface&) {
  const TPatRef p = Pat < 0 ? TPatRef{} : Context.Patterns.Find(Pat);
  // Without a pattern, the sprite still has a 1 x 1 box at (X, Y) for hit tests.
  if (!p) return {X, Y, Saturate(int64_t{X} + 1), Saturate(int64_t{Y} + 1)};
  const int64_t w = p.Elem->Right - p.Elem->Left;
  const int64_t h = p.Elem->Bottom - p.Elem->Top;
  const int64_t left = X - w / 2, top = Y - h / 2;
  return {Saturate(left), Saturate(top), Saturate(left + w), Saturate(top + h)};
}

// ---- TDxGrpSprite ----

namespace {

// Truncation toward zero of a drawn size, kept in a range no surface reaches (a NaN is 0).
double DrawnSize(long double size) {
  if (std::isnan(size)) return 0;
  return static_cast<double>(std::trunc(std::clamp<long double>(size, -1e9L, 1e9L)));
}

}  // namespace

void TDxGrpSprite::Draw(TSurface& surface) {
  if (Pat < 0) return;
  const TPatRef p = Context.Patterns.Find(Pat);
  if (!p) return;
  SetKeyColor(*p.Sheet, p.Elem->KeyColor);
  int32_t w = p.Elem->Right - p.Elem->Left;
  const int32_t h = p.Elem->Bottom - p.Elem->Top;
  // A negative width carries the flip into DrawRotated.
  if (Flip) w = -w;
  const double dw = DrawnSize(w * ScaleX);
  const double dh = DrawnSize(h * ScaleY);
  // A size that truncates to zero draws nothing.
  if (dw == 0 || dh == 0) return;
  // An odd drawn size puts the centre half a pixel right of (below) X (Y), so that an unscaled,
  // unturned pattern lands on the very pixels a plain pattern sprite covers.
  const double cx = X + (std::fmod(std::abs(dw), 2.0) == 1 ? 0.5 : 0.0);
  const double cy = Y + (std::fmod(std::abs(dh), 2.0) == 1 ? 0.5 : 0.0);
  surface.DrawRotated(cx, cy, *p.Sheet->Surface,
                      {p.Elem->Left, p.Elem->Top, p.Elem->Right, p.Elem->Bottom}, dw, dh,
                      DeviceAngle(Angle), Alpha);
}

// ---- TTxtSprite ----

void TTxtSprite::Draw(TSurface& surface) {
  // The surface keeps this font after drawing; GetBounds relies on that for the face and style.
  surface.Font = Font;
  surface.Font.Points = Size;
  Context.Fonts.DrawText(surface, X, Y, Text, Color);
}

TRect TTxtSprite::GetBounds(TSurface& surface) {
  surface.Font.Points = Size;  // face and style stay as the surface last had them
  const TTextSize size = Context.Fonts.Measure(surface, Text);
  return {X, Y, Saturate(int64_t{X} + size.Width), Saturate(int64_t{Y} + size.Height)};
}

// ---- TLineSprite, TRectSprite ----

void TLineSprite::Draw(TSurface& surface) { surface.Line(X, Y, X2, Y2, Color); }

TRect TLineSprite::GetBounds(TSurface&) {
  // Corners are put in order, so a line drawn either way gets the same box.
  return {std::min(X, X2), std::min(Y, Y2), std::max(X, X2), std::max(Y, Y2)};
}

void TRectSprite::Draw(TSurface& surface) { surface.FillRect(X, Y, X2, Y2, Color); }

// ---- TMapSprite ----

void TMapSprite::Draw(TSurface& surface) {
  if (!Map) return;
  // With W = 100, ScrollX = 80 and VW = 50, c = 20; the remaining 30 columns wrap to column 0 at X
  // + 20.
  const int64_t c = std::min<int64_t>(VW, int64_t{W} - ScrollX);
  const int64_t f = std::min<int64_t>(VH, int64_t{H} - ScrollY);
  auto piece = [&](int64_t l, int64_t t, int64_t r, int64_t b, int64_t x, int64_t y) {
    // Pieces beyond the 32-bit range show nothing.
    if (l < INT32_MIN || t < INT32_MIN || r > INT32_MAX || b > INT32_MAX) return;
    const TRect from{static_cast<int32_t>(l), static_cast<int32_t>(t), static_cast<int32_t>(r),
                     static_cast<int32_t>(b)};
    // Alpha 255 is an opaque keyed copy; anything lower blends.
    if (Alpha > 254)
      surface.Copy(x, y, *Map, from, true, false);
    else
      surface.Blend(x, y, *Map, from, Alpha);
  };
  piece(ScrollX, ScrollY, ScrollX + c, ScrollY + f, X, Y);
  // These are the bottom wrap piece, the right wrap piece, and the corner piece when both axes
  // wrap.
  if (f < VH) piece(ScrollX, 0, ScrollX + c, VH - f, X, int64_t{Y} + f);
  if (c < VW) piece(0, ScrollY, VW - c, ScrollY + f, int64_t{X} + c, Y);
  if (f < VH && c < VW) piece(0, 0, VW - c, VH - f, int64_t{X} + c, int64_t{Y} + f);
}

// ---- TSpriteList ----

void TSpriteList::DrawSprites(TSurface& surface) {
  // std::sort is not stable, so sprites of equal depth have no set order among themselves.
  std::sort(sprites_.begin(), sprites_.end(),
            [](const auto& a, const auto& b) { return a->Depth > b->Depth; });
  for (const auto& sprite : sprites_) sprite->Draw(surface);
}

void TSpriteList::ClearSprites() {
  while (!sprites_.empty()) sprites_.pop_back();
}

std::vector<TInstance*> TSpriteList::HitOwners(TSurface& surface, const TRect& rect) {
  std::vector<TInstance*> owners;
  for (const auto& sprite : sprites_) {
    // A sprite without an owner has no one to tell.
    if (!sprite->Owner || !RectsOverlap(sprite->GetBounds(surface), rect)) continue;
    // Each owner is told once even when several of its sprites are hit.
    if (std::find(owners.begin(), owners.end(), sprite->Owner) == owners.end())
      owners.push_back(sprite->Owner);
  }
  return owners;
}

}  // namespace kelvo
