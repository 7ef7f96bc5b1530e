// Arbitrary bytes as a pattern sheet: the first byte picks the decoder (odd: PNG, even: a
// bitmap), the rest is the file. Decoding either gives a surface or raises EImageError; a
// decoded sheet is cut into patterns, whose rectangles must lie inside the image, and every
// pattern is drawn and measured through the pattern list.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "graphics/PatternSheets.h"
#include "graphics/Sprites.h"
#include "platform/ImageFile.h"
#include "platform/Reporter.h"
#include "vm/Diagnostics.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelvo;
  if (size < 1) return 0;
  const bool png = data[0] & 1;
  auto sheet = std::make_shared<TPatRects>();
  try {
    sheet->Surface =
        DecodeImage(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1), png);
  } catch (const EImageError&) {
    return 0;
  }
  TPatCache cache(nullptr, nullptr);
  cache.Analyse(*sheet);
  const int32_t w = sheet->Surface->Width(), h = sheet->Surface->Height();
  for (const TPatElem& e : sheet->Elems) {
    const bool fallback =
        sheet->Elems.size() == 1 && e.Left == 1 && e.Top == 1 && e.Right == w && e.Bottom == h;
    if (!fallback && (e.Left < 1 || e.Top < 1 || e.Right >= w || e.Bottom >= h ||
                      e.Right <= e.Left || e.Bottom <= e.Top))
      std::abort();
  }
  Reporter reporter;
  TDiagnostics diagnostics(reporter);
  TPatternList list(cache, diagnostics);
  list.AddSheet(sheet);
  static TFontRenderer fonts;  // glyphs are not drawn here; one renderer serves every run
  TSpriteContext context{list, fonts, {}};
  TSurface frame(64, 48);
  for (int32_t n = 0; n < list.TotalCount() && n < 64; ++n) {
    TGrpSprite sprite(context);
    sprite.Pat = n;
    sprite.X = 32;
    sprite.Y = 24;
    sprite.Flip = n & 1;
    sprite.Draw(frame);
    TDxGrpSprite dx(context);
    dx.Pat = n;
    dx.Angle = n * 37;
    dx.ScaleX = 1.5L;
    dx.Alpha = 100;
    dx.Draw(frame);
    const auto [pw, ph] = list.PatSize(n);
    if (pw < 0 || ph < 0) std::abort();
  }
  return 0;
}
