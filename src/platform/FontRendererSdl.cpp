#include "platform/Fonts.h"

#include "platform/SdlLibrary.h"

#include <algorithm>

#include "platform/ShiftJis.h"

// Text through SDL2_ttf (FreeType), opened with the first text drawn.
namespace kelvo {

TFontRenderer::TFontRenderer() = default;

TFontRenderer::~TFontRenderer() {
  if (state_ != kReady) return;
  for (auto& [key, font] : open_) SdlTtf().CloseFont(static_cast<TTF_Font*>(font));
  SdlTtf().Quit();
}

bool TFontRenderer::Ready() {
  if (state_ == kUntried) {
    // The font library is opened with the first text; without it no text is drawn.
    try {
      state_ = SdlTtf().Init() == 0 ? kReady : kUnavailable;
    } catch (const ESdlLibraryMissing&) {
      state_ = kUnavailable;
    }
  }
  return state_ == kReady;
}

void* TFontRenderer::FontFor(const TFontChoice& choice) {
  if (!Ready()) return nullptr;
  const std::pair<std::string, int32_t> key{FontFileOf(choice.Face), PointsToPixels(choice.Points)};
  auto it = open_.find(key);
  if (it == open_.end()) {
    if (open_.size() >= kMaxOpenFonts) {
      for (auto& [k, font] : open_) SdlTtf().CloseFont(static_cast<TTF_Font*>(font));
      open_.clear();
    }
    // The pixel size is the em height: open at 72 dpi with the size in pixels.
    TTF_Font* font = SdlTtf().OpenFont(key.first.c_str(), key.second);
    if (!font) return nullptr;
    it = open_.emplace(key, font).first;
  }
  auto* font = static_cast<TTF_Font*>(it->second);
  const int style = (choice.Bold ? TTF_STYLE_BOLD : 0) | (choice.Italic ? TTF_STYLE_ITALIC : 0) |
                    (choice.Underline ? TTF_STYLE_UNDERLINE : 0);
  if (SdlTtf().GetFontStyle(font) != style) SdlTtf().SetFontStyle(font, style);
  return font;
}

TTextSize TFontRenderer::Measure(const TSurface& surface, std::string_view text) {
  auto* font = static_cast<TTF_Font*>(FontFor(surface.Font));
  if (!font) return {};
  int w = 0, h = 0;
  const std::string utf8 = SjisToUtf8(text);
  if (SdlTtf().SizeUTF8(font, utf8.c_str(), &w, &h) != 0) return {};
  return {w, h};
}

void TFontRenderer::DrawText(TSurface& surface, int64_t x, int64_t y, std::string_view text,
                             uint32_t colour) {
  if (text.empty()) return;
  auto* font = static_cast<TTF_Font*>(FontFor(surface.Font));
  if (!font) return;
  const std::string utf8 = SjisToUtf8(text);
  int w = 0, h = 0;
  if (SdlTtf().SizeUTF8(font, utf8.c_str(), &w, &h) != 0 || w <= 0 || h <= 0) return;
  // Text wholly outside the surface, or larger than a surface may be, is not rendered.
  if (x >= surface.Width() || y >= surface.Height() || x + w <= 0 || y + h <= 0) return;
  if (!TSurface::SizeAllowed(w, h)) return;
  const SDL_Color white{255, 255, 255, 255};
  SDL_Surface* glyphs = SdlTtf().RenderUTF8_Blended(font, utf8.c_str(), white);
  if (!glyphs) return;
  SDL_Surface* argb = Sdl().ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_ARGB8888, 0);
  Sdl().FreeSurface(glyphs);
  if (!argb) return;
  // The rendered coverage (alpha) mixes the text colour over what the surface holds.
  const int64_t x0 = std::max<int64_t>(0, x), x1 = std::min<int64_t>(surface.Width(), x + argb->w);
  const int64_t y0 = std::max<int64_t>(0, y), y1 = std::min<int64_t>(surface.Height(), y + argb->h);
  for (int64_t py = y0; py < y1; ++py) {
    const auto* src = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(argb->pixels) +
                                                        static_cast<size_t>(py - y) * argb->pitch);
    uint32_t* dst = surface.Row(static_cast<int32_t>(py));
    for (int64_t px = x0; px < x1; ++px) {
      const int32_t coverage = static_cast<int32_t>(src[px - x] >> 24);
      if (coverage == 0) continue;
      dst[px] = coverage >= 255 ? (colour & 0x00FFFFFFu) | (dst[px] & 0xFF000000u)
                                : BlendPixel(dst[px], colour, coverage);
    }
  }
  Sdl().FreeSurface(argb);
}

}  // namespace kelvo
