#pragma once
// Text on surfaces: glyphs rendered from installed font files. The face names games use (the
// Japanese Windows faces) map to installed fonts through one table; an empty or unknown face is
// the default face. Sizes are points turned into pixels as a 96-dpi screen does. Rendering
// needs no display. The renderer is SDL2_ttf in the native player (FontRendererSdl.cpp) and
// stb_truetype in the web player (web/FontRendererStb.cpp).
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "platform/Surface.h"

namespace kelvo {

struct TTextSize {
  int32_t Width = 0;
  int32_t Height = 0;
};

// The font file a face name (Shift-JIS) maps to: the table's file when it is installed,
// else the default face's.
std::string FontFileOf(std::string_view face);
// The pixel height of a size in points (96 dots per inch, rounded), kept within 1 … 512.
int32_t PointsToPixels(int32_t points);

// Glyph caches grow with every size asked for; past this many open fonts they start over.
inline constexpr size_t kMaxOpenFonts = 32;

class TFontRenderer {
 public:
  TFontRenderer();
  ~TFontRenderer();
  TFontRenderer(const TFontRenderer&) = delete;
  TFontRenderer& operator=(const TFontRenderer&) = delete;

  // Writes the Shift-JIS text with its top-left corner at (x, y) in the surface's canvas font,
  // in `colour`, on a transparent background. Nothing when no font can be opened.
  void DrawText(TSurface& surface, int64_t x, int64_t y, std::string_view text, uint32_t colour);
  // The width and height in pixels of the text in the surface's canvas font.
  TTextSize Measure(const TSurface& surface, std::string_view text);

 private:
  // The open font of the chosen face and size (opened once, kept), with the chosen style set;
  // nullptr on failure.
  void* FontFor(const TFontChoice& choice);
  // Whether the font library is open and initialised; the first call tries.
  bool Ready();

  enum { kUntried, kReady, kUnavailable } state_ = kUntried;
  std::map<std::pair<std::string, int32_t>, void*> open_;
};

}  // namespace kelvo
