// Text through stb_truetype, for the web player: the font files travel with the game, at the
// paths the face table names. Sizes are em heights in pixels, as the native renderer opens
// them; bold is the glyphs drawn twice a pixel apart, underline a line under the baseline.
// Italic is drawn upright.
#include "platform/Fonts.h"

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/Files.h"
#include "platform/ShiftJis.h"

namespace kelvo {
namespace {

// The largest font file read.
constexpr size_t kMaxFontFileBytes = size_t{64} << 20;

struct TStbFont {
  std::shared_ptr<const std::string> File;  // shared by the sizes of one file
  stbtt_fontinfo Info{};
  float Scale = 1;
  int Ascent = 0;
  int Height = 0;
  TFontChoice Style;
};

// The code points of UTF-8 text; a broken sequence gives U+FFFD.
std::vector<uint32_t> CodePoints(const std::string& utf8) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    int extra = b < 0x80 ? 0 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= utf8.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k)
      cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

// The pen advance of every glyph of the text, kerning included, and the total width.
int LayOut(const TStbFont& font, const std::vector<uint32_t>& text, std::vector<int>& pens) {
  float pen = 0;
  pens.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    pens.push_back(static_cast<int>(std::lround(pen)));
    int advance = 0, bearing = 0;
    stbtt_GetCodepointHMetrics(&font.Info, static_cast<int>(text[i]), &advance, &bearing);
    pen += static_cast<float>(advance) * font.Scale;
    if (i + 1 < text.size())
      pen += static_cast<float>(stbtt_GetCodepointKernAdvance(&font.Info, static_cast<int>(text[i]),
                                                              static_cast<int>(text[i + 1]))) *
             font.Scale;
  }
  return static_cast<int>(std::ceil(pen)) + (font.Style.Bold ? 1 : 0);
}

}  // namespace

TFontRenderer::TFontRenderer() = default;

TFontRenderer::~TFontRenderer() {
  for (auto& [key, font] : open_) delete static_cast<TStbFont*>(font);
}

bool TFontRenderer::Ready() {
  state_ = kReady;
  return true;
}

void* TFontRenderer::FontFor(const TFontChoice& choice) {
  const std::pair<std::string, int32_t> key{FontFileOf(choice.Face), PointsToPixels(choice.Points)};
  auto it = open_.find(key);
  if (it == open_.end()) {
    if (open_.size() >= kMaxOpenFonts) {
      for (auto& [k, font] : open_) delete static_cast<TStbFont*>(font);
      open_.clear();
    }
    auto font = std::make_unique<TStbFont>();
    for (auto& [k, other] : open_)
      if (k.first == key.first) font->File = static_cast<TStbFont*>(other)->File;
    if (!font->File) {
      std::optional<std::string> bytes = ReadFileBytes(key.first, kMaxFontFileBytes);
      if (!bytes) return nullptr;
      font->File = std::make_shared<const std::string>(std::move(*bytes));
    }
    const auto* data = reinterpret_cast<const unsigned char*>(font->File->data());
    const int offset = stbtt_GetFontOffsetForIndex(data, 0);
    if (offset < 0 || !stbtt_InitFont(&font->Info, data, offset)) return nullptr;
    font->Scale = stbtt_ScaleForMappingEmToPixels(&font->Info, static_cast<float>(key.second));
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&font->Info, &ascent, &descent, &gap);
    font->Ascent = static_cast<int>(std::ceil(static_cast<float>(ascent) * font->Scale));
    font->Height =
        font->Ascent - static_cast<int>(std::floor(static_cast<float>(descent) * font->Scale));
    it = open_.emplace(key, font.release()).first;
  }
  auto* font = static_cast<TStbFont*>(it->second);
  font->Style = choice;
  return font;
}

TTextSize TFontRenderer::Measure(const TSurface& surface, std::string_view text) {
  auto* font = static_cast<TStbFont*>(FontFor(surface.Font));
  if (!font) return {};
  std::vector<int> pens;
  const int width = LayOut(*font, CodePoints(SjisToUtf8(text)), pens);
  return {width, font->Height};
}

void TFontRenderer::DrawText(TSurface& surface, int64_t x, int64_t y, std::string_view text,
                             uint32_t colour) {
  if (text.empty()) return;
  auto* font = static_cast<TStbFont*>(FontFor(surface.Font));
  if (!font) return;
  const std::vector<uint32_t> points = CodePoints(SjisToUtf8(text));
  std::vector<int> pens;
  const int w = LayOut(*font, points, pens);
  const int h = font->Height;
  if (w <= 0 || h <= 0) return;
  // Text wholly outside the surface, or larger than a surface may be, is not rendered.
  if (x >= surface.Width() || y >= surface.Height() || x + w <= 0 || y + h <= 0) return;
  if (!TSurface::SizeAllowed(w, h)) return;

  // The coverage of the whole line, then mixed over the surface in the text colour.
  std::vector<uint8_t> coverage(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  auto cover = [&](int px, int py, int value) {
    if (px < 0 || py < 0 || px >= w || py >= h) return;
    uint8_t& c =
        coverage[static_cast<size_t>(py) * static_cast<size_t>(w) + static_cast<size_t>(px)];
    c = static_cast<uint8_t>(std::max<int>(c, value));
  };
  for (size_t i = 0; i < points.size(); ++i) {
    int gw = 0, gh = 0, gx = 0, gy = 0;
    unsigned char* glyph = stbtt_GetCodepointBitmap(
        &font->Info, font->Scale, font->Scale, static_cast<int>(points[i]), &gw, &gh, &gx, &gy);
    if (!glyph) continue;
    for (int row = 0; row < gh; ++row)
      for (int col = 0; col < gw; ++col) {
        const int value = glyph[row * gw + col];
        if (value == 0) continue;
        const int px = pens[i] + gx + col, py = font->Ascent + gy + row;
        cover(px, py, value);
        if (font->Style.Bold) cover(px + 1, py, value);
      }
    stbtt_FreeBitmap(glyph, nullptr);
  }
  if (font->Style.Underline)
    for (int px = 0; px < w; ++px) cover(px, std::min(h - 1, font->Ascent + 1), 255);

  const int64_t x0 = std::max<int64_t>(0, x), x1 = std::min<int64_t>(surface.Width(), x + w);
  const int64_t y0 = std::max<int64_t>(0, y), y1 = std::min<int64_t>(surface.Height(), y + h);
  for (int64_t py = y0; py < y1; ++py) {
    const uint8_t* src = coverage.data() + static_cast<size_t>(py - y) * static_cast<size_t>(w);
    uint32_t* dst = surface.Row(static_cast<int32_t>(py));
    for (int64_t px = x0; px < x1; ++px) {
      const int32_t value = src[px - x];
      if (value == 0) continue;
      dst[px] = value >= 255 ? (colour & 0x00FFFFFFu) | (dst[px] & 0xFF000000u)
                             : BlendPixel(dst[px], colour, value);
    }
  }
}

}  // namespace kelvo
