#pragma once
// Software drawing surfaces: 32-bit pixels in memory, and every drawing operation the sprites,
// panels and the screen need. A pixel holds a colour as the system writes colours: red in bits
// 0-7, green in bits 8-15, blue in bits 16-23 (bits 24-31 are kept as they are and compare
// like the rest, so a raw pixel value is also the colour key of a copy).
//
// Every operation clips: coordinates and sizes of any value (negative, INT_MAX, the largest
// doubles, NaN) never write outside the surface, and the work an operation does is bounded by
// the pixels it can touch, never by the numbers it was given.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/Errors.h"

namespace kelvo {

// A surface or image larger than the player makes.
class ESurfaceTooLarge : public EKelvoError {
 public:
  using EKelvoError::EKelvoError;
};

struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  int32_t Width() const { return Right - Left; }
  int32_t Height() const { return Bottom - Top; }
  bool operator==(const TRect&) const = default;
};

// The font a surface's text operations use, as a canvas keeps it between calls: a face name
// (Shift-JIS; empty for the default face), a size in points and a style.
struct TFontChoice {
  std::string Face;
  int32_t Points = 12;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
};

class TSurface {
 public:
  // The largest surface made: a side of at most kMaxSide pixels and at most kMaxPixels in
  // all. Larger requests raise ESurfaceTooLarge instead of allocating without bound.
  static constexpr int32_t kMaxSide = 16384;
  static constexpr int64_t kMaxPixels = int64_t{1} << 25;
  static bool SizeAllowed(int64_t width, int64_t height);

  // A surface filled with colour 0. Sizes below 0 count as 0.
  TSurface(int32_t width, int32_t height);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  TRect ClientRect() const { return {0, 0, width_, height_}; }

  // The pixel at (x, y); 0 outside the surface.
  uint32_t Pixel(int32_t x, int32_t y) const;
  // Nothing outside the surface.
  void SetPixel(int32_t x, int32_t y, uint32_t colour);
  uint32_t* Row(int32_t y) { return pixels_.Data() + static_cast<size_t>(y) * width_; }
  const uint32_t* Row(int32_t y) const { return pixels_.Data() + static_cast<size_t>(y) * width_; }

  // The source colour key: pixels of this value are skipped when this surface is copied with
  // the key on.
  void SetColorKey(uint32_t key) { colorKey_ = key; }
  uint32_t ColorKey() const { return colorKey_; }

  // The canvas font: text drawn or measured on this surface uses it.
  TFontChoice Font;

  // Fills the pixels x in [left, right), y in [top, bottom). The corners are used as given:
  // a rectangle whose right is not greater than its left (or bottom than top) fills nothing.
  void FillRect(int64_t left, int64_t top, int64_t right, int64_t bottom, uint32_t colour);
  void Fill(uint32_t colour) { FillRect(0, 0, width_, height_, colour); }

  // A line from (x1, y1) towards (x2, y2), the end point excluded: one pixel per step along
  // the longer axis, the other coordinate rounded from the exact line.
  void Line(int64_t x1, int64_t y1, int64_t x2, int64_t y2, uint32_t colour);

  // Copies the source rectangle `from` of `src` with its top-left corner at (x, y). With
  // `keyed`, source pixels equal to the source's colour key are skipped; with `mirror`, the
  // rectangle is mirrored left to right in the same place. The source rectangle is clipped
  // to the source surface first (what lies outside it is not drawn, and the rest keeps its
  // place).
  void Copy(int64_t x, int64_t y, const TSurface& src, TRect from, bool keyed, bool mirror);

  // Copies the source rectangle blended with `alpha` (1 … 254: the weight of the source in
  // 255ths; 255 or more copies, 0 or less draws nothing), the colour key on.
  void Blend(int64_t x, int64_t y, const TSurface& src, TRect from, int32_t alpha);

  // Draws the source rectangle scaled to drawWidth × drawHeight, its centre placed at
  // (centreX, centreY) and turned clockwise by angle256 (256ths of a turn), blended with
  // `alpha`, the colour key on. A negative width or height mirrors along that axis; a width or
  // height of 0, a NaN, or an alpha of 0 or less draws nothing. A destination pixel at offset
  // (dx, dy) from the centre takes the source pixel at (dx cos t + dy sin t,
  // -dx sin t + dy cos t), scaled by source size over drawn size on each axis.
  void DrawRotated(double centreX, double centreY, const TSurface& src, TRect from,
                   double drawWidth, double drawHeight, int32_t angle256, int32_t alpha);

 private:
  int32_t width_;
  int32_t height_;
  uint32_t colorKey_ = 0;
  // Pixels, zeroed. A large buffer comes zeroed from the system as untouched pages, so a
  // surface that is never drawn on (the screen of a run that draws nothing) costs no time.
  class TPixels {
   public:
    TPixels() = default;
    explicit TPixels(size_t count);
    TPixels(const TPixels& other);
    TPixels(TPixels&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)), count_(std::exchange(other.count_, 0)) {}
    TPixels& operator=(TPixels other) noexcept {
      std::swap(data_, other.data_);
      std::swap(count_, other.count_);
      return *this;
    }
    ~TPixels();
    uint32_t* Data() const { return data_; }

   private:
    uint32_t* data_ = nullptr;
    size_t count_ = 0;
  };
  TPixels pixels_;
};

// Mixes `src` over `dst` with the weight alpha/255 (0 … 255), channel by channel.
uint32_t BlendPixel(uint32_t dst, uint32_t src, int32_t alpha);

}  // namespace kelvo
