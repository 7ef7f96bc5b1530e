#pragma once
// Sprites: what scripts ask to have drawn in a frame. Each drawing step the sprite natives
// append sprites to the frame's list; presenting the frame sorts them by depth (larger first,
// so the smallest depth ends on top) and draws them; the same list answers which objects have
// a sprite under the mouse.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Fonts.h"
#include "platform/Surface.h"

namespace kelvo {

class TPatternList;
struct TInstance;

// What sprites draw with: the pattern list, the glyph renderer and the font of new text
// sprites.
struct TSpriteContext {
  TPatternList& Patterns;
  TFontRenderer& Fonts;
  // CurFontName and CurFontStyle: copied into each new text sprite (size unused).
  TFontChoice CurFont;
};

// (left, top, right, bottom) rectangles overlap when their centres are closer than their half
// sizes (halves truncated toward zero) on both axes.
bool RectsOverlap(const TRect& a, const TRect& b);
// The device angle (256ths of a turn) of an angle in degrees.
int32_t DeviceAngle(int32_t degrees);

class TfSprite {
 public:
  explicit TfSprite(const TSpriteContext& context) : Context(context) {}
  virtual ~TfSprite() = default;
  virtual void Draw(TSurface& surface) {}
  virtual TRect GetBounds(TSurface& surface) { return {}; }

  const TSpriteContext& Context;
  TInstance* Owner = nullptr;  // not counted
  int32_t X = 0;
  int32_t Y = 0;
  int32_t Depth = 0;
};

// One pattern centred on (X, Y).
class TGrpSprite : public TfSprite {
 public:
  using TfSprite::TfSprite;
  void Draw(TSurface& surface) override;
  TRect GetBounds(TSurface& surface) override;
  int32_t Pat = -1;
  bool Flip = false;
};

// A pattern scaled, turned (degrees, clockwise) and blended.
class TDxGrpSprite : public TGrpSprite {
 public:
  using TGrpSprite::TGrpSprite;
  void Draw(TSurface& surface) override;
  long double ScaleX = 1.0L;
  long double ScaleY = 1.0L;
  int32_t Alpha = 255;
  int32_t Angle = 0;
};

// Text with its top-left corner at (X, Y).
class TTxtSprite : public TfSprite {
 public:
  using TfSprite::TfSprite;
  void Draw(TSurface& surface) override;
  TRect GetBounds(TSurface& surface) override;
  std::string Text;
  uint32_t Color = 0xFFFFFF;
  int32_t Size = 12;
  TFontChoice Font;  // face and style, copied from the context's CurFont when made
};

// A line from (X, Y) to (X2, Y2), the end point excluded.
class TLineSprite : public TfSprite {
 public:
  using TfSprite::TfSprite;
  void Draw(TSurface& surface) override;
  TRect GetBounds(TSurface& surface) override;
  int32_t X2 = 0;
  int32_t Y2 = 0;
  uint32_t Color = 0xFFFFFF;
};

// The rectangle (X, Y)-(X2, Y2) filled, corners as given.
class TRectSprite : public TLineSprite {
 public:
  using TLineSprite::TLineSprite;
  void Draw(TSurface& surface) override;
};

// A surface shown scrolled and wrapping around, its view's top-left corner at (X, Y).
class TMapSprite : public TfSprite {
 public:
  using TfSprite::TfSprite;
  void Draw(TSurface& surface) override;
  // Shared with the panel that shows it, so freeing the panel in the same frame leaves the
  // sprite a surface to draw.
  std::shared_ptr<const TSurface> Map;
  int32_t W = 0;
  int32_t H = 0;
  int32_t ScrollX = 0;
  int32_t ScrollY = 0;
  int32_t VW = 0;
  int32_t VH = 0;
  int32_t Alpha = 255;
};

class TSpriteList {
 public:
  void Add(std::unique_ptr<TfSprite> sprite) { sprites_.push_back(std::move(sprite)); }
  // Sorts by depth, larger first, then draws every sprite in list order.
  void DrawSprites(TSurface& surface);
  // Frees every sprite, last first.
  void ClearSprites();
  // The owners of the sprites whose bounds overlap `rect`, each once, in list order.
  std::vector<TInstance*> HitOwners(TSurface& surface, const TRect& rect);
  size_t Count() const { return sprites_.size(); }
  TfSprite& At(size_t i) { return *sprites_[i]; }

 private:
  std::vector<std::unique_ptr<TfSprite>> sprites_;
};

}  // namespace kelvo
