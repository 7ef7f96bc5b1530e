/*
 * Holds a width-by-height grid of 32-bit pixels in a zeroed heap buffer and draws on it: pixels,
 * filled rectangles, lines, rectangle copies from another surface (mirrored or skipping the
 * source's colour key), alpha blends, and rotated scaled draws. Drawing calls take 64-bit or
 * floating coordinates and clip them first to this surface, and for copies also to the source
 * surface. Each loop then visits only pixels inside both buffers. Blending mixes the three low
 * bytes and keeps the destination's top byte.
 */
#include "platform/Surface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace kelvo {

namespace {

// Exact products of 64-bit coordinates in line stepping.
__extension__ typedef __int128 TWide;

// [lo, hi) of a span intersected with [0, limit).
struct TSpan {
  int64_t Lo;
  int64_t Hi;
  bool Empty() const { return Lo >= Hi; }
};
// The result may be empty, with Lo >= Hi, when the span lies wholly outside the limit.
TSpan Clip(int64_t lo, int64_t hi, int64_t limit) {
  return {std::max<int64_t>(lo, 0), std::min<int64_t>(hi, limit)};
}
TSpan Intersect(TSpan a, TSpan b) { return {std::max(a.Lo, b.Lo), std::min(a.Hi, b.Hi)}; }

}  // namespace

uint32_t BlendPixel(uint32_t dst, uint32_t src, int32_t alpha) {
  const uint32_t a = static_cast<uint32_t>(std::clamp(alpha, 0, 255));
  const uint32_t inv = 255 - a;
  // The top byte comes from the destination unchanged. Each low byte rounds to nearest: for
  // example, s=255, d=0, a=128 gives (32640+127)/255 = 128.
  uint32_t out = dst & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t s = (src >> shift) & 0xFF;
    const uint32_t d = (dst >> shift) & 0xFF;
    out |= ((s * a + d * inv + 127) / 255) << shift;
  }
  return out;
}

bool TSurface::SizeAllowed(int64_t width, int64_t height) {
  return width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

TSurface::TSurface(int32_t width, int32_t height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)) {
  if (!SizeAllowed(width_, height_))
    throw ESurfaceTooLarge("surface too large: " + std::to_string(width) + " x " +
                           std::to_string(height));
  pixels_ = TPixels(static_cast<size_t>(width_) * height_);
}

TSurface::TPixels::TPixels(size_t count) : count_(count) {
  if (count == 0) return;
  // calloc gives every new pixel the value 0.
  data_ = static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t)));
  if (!data_) throw std::bad_alloc();
}

// The copy gets its own buffer of the same count and then copies the pixels, so the two surfaces
// never share storage.
TSurface::TPixels::TPixels(const TPixels& other) : TPixels(other.count_) {
  if (count_) std::memcpy(data_, other.data_, count_ * sizeof(uint32_t));
}

TSurface::TPixels::~TPixels() { std::free(data_); }

uint32_t TSurface::Pixel(int32_t x, int32_t y) const {
  // Reads outside the surface answer 0, and writes outside it are ignored below.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return Row(y)[x];
}

void TSurface::SetPixel(int32_t x, int32_t y, uint32_t colour) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Row(y)[x] = colour;
}

void TSurface::FillRect(int64_t left, int64_t top, int64_t right, int64_t bottom, uint32_t colour) {
  // The rectangle is half-open, [left, right) by [top, bottom).
  const TSpan xs = Clip(left, right, width_);
  const TSpan ys = Clip(top, bottom, height_);
  if (xs.Empty() || ys.Empty()) return;
  for (int64_t y = ys.Lo; y < ys.Hi; ++y) {
    uint32_t* row = Row(static_cast<int32_t>(y));
    std::fill(row + xs.Lo, row + xs.Hi, colour);
  }
}

void TSurface::Line(int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint32_t colour) {
  const int64_t dx = x2 - x1;
  const int64_t dy = y2 - y1;
  const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  // Along the major axis the line takes `steps` pixels (the end point excluded); step i is at
  // major + i * sMajor and minor + round(i * dMinor / steps).
  const int64_t major0 = xMajor ? x1 : y1;
  const int64_t minor0 = xMajor ? y1 : x1;
  const int64_t dMajor = xMajor ? dx : dy;
  const int64_t dMinor = xMajor ? dy : dx;
  const int64_t steps = dMajor < 0 ? -dMajor : dMajor;
  // A zero-length line draws nothing, not even its start point.
  if (steps == 0) return;
  const int64_t sMajor = dMajor < 0 ? -1 : 1;
  const int64_t majorLimit = xMajor ? width_ : height_;
  const int64_t minorLimit = xMajor ? height_ : width_;
  // Only the steps whose major coordinate lies on the surface are visited.
  int64_t first, last;  // inclusive range of i
  // major = major0 + i*sMajor must lie in [0, majorLimit). For example, major0 = -3, width 10 and
  // steps 20 give i from 3 to 12.
  if (sMajor > 0) {
    first = std::max<int64_t>(0, -major0);
    last = std::min<int64_t>(steps - 1, majorLimit - 1 - major0);
  } else {
    first = std::max<int64_t>(0, major0 - (majorLimit - 1));
    last = std::min<int64_t>(steps - 1, major0);
  }
  // The minor offset of step i is i * dMinor / steps rounded to the nearest integer, halves
  // toward zero, in exact integers.
  const TWide twiceSteps = static_cast<TWide>(steps) * 2;
  const int64_t absMinor = dMinor < 0 ? -dMinor : dMinor;
  for (int64_t i = first; i <= last; ++i) {
    // This is floor(i*m/steps + 1/2 - 1/(2*steps)), so an exact half rounds down. For example, the
    // line (0,0) to (4,2) has steps 4, and i = 0..3 give y offsets 0, 0, 1, 1.
    const TWide offset = (static_cast<TWide>(i) * absMinor * 2 + steps - 1) / twiceSteps;
    const TWide minor = dMinor < 0 ? minor0 - offset : minor0 + offset;
    // A step whose minor coordinate is off the surface is skipped, while later steps may still
    // land on it.
    if (minor < 0 || minor >= minorLimit) continue;
    const int64_t major = major0 + i * sMajor;
    if (xMajor)
      Row(static_cast<int32_t>(minor))[major] = colour;
    else
      Row(static_cast<int32_t>(major))[static_cast<int64_t>(minor)] = colour;
  }
}

// The destination columns and rows a copy of `from` to (x, y) writes: those on this surface
// whose source pixel lies on the source surface.
struct TCopyArea {
  TSpan Cols;
  TSpan Rows;
  bool Empty() const { return Cols.Empty() || Rows.Empty(); }
};
static TCopyArea CopyArea(int64_t x, int64_t y, const TRect& from, int64_t dstW, int64_t dstH,
                          int64_t srcW, int64_t srcH, bool mirror) {
  const int64_t w = int64_t{from.Right} - from.Left;
  const int64_t h = int64_t{from.Bottom} - from.Top;
  if (w <= 0 || h <= 0) return {{0, 0}, {0, 0}};
  // Destination columns are kept only where the source column is in [0, srcW). Without a mirror
  // that column is from.Left + (dx - x); mirrored it is from.Right - 1 - (dx - x). For example,
  // from.Left = -2 and x = 10 start at column 12.
  return {Intersect(Clip(x, x + w, dstW), mirror ? TSpan{x + from.Right - srcW, x + from.Right}
                                                 : TSpan{x - from.Left, x - from.Left + srcW}),
          Intersect(Clip(y, y + h, dstH), {y - from.Top, y - from.Top + srcH})};
}

void TSurface::Copy(int64_t x, int64_t y, const TSurface& src, TRect from, bool keyed,
                    bool mirror) {
  const TCopyArea area = CopyArea(x, y, from, width_, height_, src.width_, src.height_, mirror);
  if (area.Empty()) return;
  // Only the source's key is used; pixels equal to it are left unwritten when keyed.
  const uint32_t key = src.colorKey_;
  for (int64_t dy = area.Rows.Lo; dy < area.Rows.Hi; ++dy) {
    const uint32_t* s = src.Row(static_cast<int32_t>(from.Top + (dy - y)));
    uint32_t* d = Row(static_cast<int32_t>(dy));
    if (!mirror) {
      const uint32_t* sp = s + (from.Left + (area.Cols.Lo - x));
      if (!keyed) {
        std::copy(sp, sp + (area.Cols.Hi - area.Cols.Lo), d + area.Cols.Lo);
        continue;
      }
      for (int64_t dx = area.Cols.Lo; dx < area.Cols.Hi; ++dx, ++sp)
        if (*sp != key) d[dx] = *sp;
    } else {
      for (int64_t dx = area.Cols.Lo; dx < area.Cols.Hi; ++dx) {
        // The mirrored path reads the source row from its right edge leftward.
        const uint32_t p = s[from.Right - 1 - (dx - x)];
        if (!keyed || p != key) d[dx] = p;
      }
    }
  }
}

void TSurface::Blend(int64_t x, int64_t y, const TSurface& src, TRect from, int32_t alpha) {
  if (alpha <= 0) return;
  // Full opacity becomes a keyed, unmirrored Copy, which skips per-pixel arithmetic.
  if (alpha >= 255) {
    Copy(x, y, src, from, true, false);
    return;
  }
  const TCopyArea area = CopyArea(x, y, from, width_, height_, src.width_, src.height_, false);
  if (area.Empty()) return;
  const uint32_t key = src.colorKey_;
  for (int64_t dy = area.Rows.Lo; dy < area.Rows.Hi; ++dy) {
    const uint32_t* s = src.Row(static_cast<int32_t>(from.Top + (dy - y)));
    uint32_t* d = Row(static_cast<int32_t>(dy));
    for (int64_t dx = area.Cols.Lo; dx < area.Cols.Hi; ++dx) {
      const uint32_t p = s[from.Left + (dx - x)];
      // Blend always skips key-coloured source pixels.
      if (p != key) d[dx] = BlendPixel(d[dx], p, alpha);
    }
  }
}

void TSurface::DrawRotated(double centreX, double centreY, const TSurface& src, TRect from,
                           double drawWidth, double drawHeight, int32_t angle256, int32_t alpha) {
  if (alpha <= 0 || !std::isfinite(centreX) || !std::isfinite(centreY) ||
      !std::isfinite(drawWidth) || !std::isfinite(drawHeight) || drawWidth == 0 || drawHeight == 0)
    return;
  // The source rectangle, clipped to the source surface (pixels outside it are not drawn).
  const int64_t srcW = int64_t{from.Right} - from.Left;
  const int64_t srcH = int64_t{from.Bottom} - from.Top;
  if (srcW <= 0 || srcH <= 0) return;
  // Only the low 8 bits count, 256 steps per turn, so 64 is a quarter turn (pi/2) and 256 equals
  // 0.
  const double theta = static_cast<double>(angle256 & 255) * 2 * M_PI / 256;
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  const double halfW = std::abs(drawWidth) / 2;
  const double halfH = std::abs(drawHeight) / 2;
  // The turned rectangle's bounding box, clipped to this surface: the loop never visits more
  // pixels than the surface has, whatever the drawn size.
  const double extentX = std::abs(halfW * c) + std::abs(halfH * s);
  const double extentY = std::abs(halfW * s) + std::abs(halfH * c);
  const double x0 = std::max(0.0, std::floor(centreX - extentX));
  const double x1 = std::min(static_cast<double>(width_), std::ceil(centreX + extentX));
  const double y0 = std::max(0.0, std::floor(centreY - extentY));
  const double y1 = std::min(static_cast<double>(height_), std::ceil(centreY + extentY));
  if (!(x0 < x1) || !(y0 < y1)) return;
  const double scaleX = static_cast<double>(srcW) / drawWidth;  // negative: mirrored
  const double scaleY = static_cast<double>(srcH) / drawHeight;
  const uint32_t key = src.colorKey_;
  const bool opaque = alpha >= 255;
  const double halfSrcW = static_cast<double>(srcW) / 2;
  const double halfSrcH = static_cast<double>(srcH) / 2;
  for (int32_t py = static_cast<int32_t>(y0); py < static_cast<int32_t>(y1); ++py) {
    const double dy = py + 0.5 - centreY;
    const double dx0 = x0 + 0.5 - centreX;
    // (u, v): the pixel's offset in the drawn rectangle, stepped along the row.
    double u = dx0 * c + dy * s;
    double v = -dx0 * s + dy * c;
    uint32_t* d = Row(py);
    for (int32_t px = static_cast<int32_t>(x0); px < static_cast<int32_t>(x1);
         ++px, u += c, v -= s) {
      // The test is half-open, so adjacent draws do not both cover a shared edge pixel.
      if (u < -halfW || u >= halfW || v < -halfH || v >= halfH) continue;
      // Offsets in source pixels from the source rectangle's centre.
      const int64_t sx =
          std::clamp<int64_t>(static_cast<int64_t>(std::floor(halfSrcW + u * scaleX)), 0, srcW - 1);
      const int64_t sy =
          std::clamp<int64_t>(static_cast<int64_t>(std::floor(halfSrcH + v * scaleY)), 0, srcH - 1);
      const int64_t ix = from.Left + sx;
      const int64_t iy = from.Top + sy;
      // The source rectangle may extend past the source surface, and such pixels are not drawn.
      if (ix < 0 || iy < 0 || ix >= src.width_ || iy >= src.height_) continue;
      const uint32_t p = src.Row(static_cast<int32_t>(iy))[ix];
      if (p == key) continue;
      // alpha >= 255 stores the pixel as is; smaller values blend it into the destination.
      d[px] = opaque ? p : BlendPixel(d[px], p, alpha);
    }
  }
}

}  // namespace kelvo
