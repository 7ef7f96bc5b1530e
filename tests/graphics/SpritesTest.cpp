/*
 * Checks how each sprite kind draws and bounds itself: pattern sprites cut from a sheet, scaled
 * and turned pattern sprites, lines and rects, map sprites that wrap around their picture, the
 * overlap rule, and the sprite list's depth order and hit test. The fixture builds one two-pattern
 * sheet in memory and adds it to the pattern list, which every sprite reaches through the shared
 * context. Make sets position and depth. Drawn renders a sprite onto a fresh surface and reads it
 * back as rows of colour letters, where untouched pixels read '.'.
 */
#include "graphics/Sprites.h"

#include <gtest/gtest.h>

#include "graphics/PatternSheets.h"
#include "values/Instance.h"
#include "platform/Reporter.h"
#include "support/Pictures.h"
#include "vm/Diagnostics.h"

namespace kelvo::testing {
namespace {

using Rows = std::vector<std::string>;

// A sheet of two patterns on one picture: pattern 0 is "RG/BW" (2 x 2) framed by K at (0, 0);
// pattern 1 is "RGB/WKW" (3 x 2) inside a frame at (4, 0). K, the frames' colour, is the key.
class SpritesTest : public ::testing::Test {
 protected:
  SpritesTest() {
    auto sheet = std::make_shared<TPatRects>();
    sheet->Surface = std::make_unique<TSurface>(SurfaceOf({
        "KKKKKKKKK",
        "KRGKKRGBK",
        "KBWKKWKWK",
        "KKKKKKKKK",
    }));
    // Rects are left, top, right, bottom with the far edges exclusive, so {5, 1, 8, 3} is 3 x 2.
    // The K inside pattern 1 matches the key and is left undrawn.
    sheet->Elems = {{1, 1, 3, 3, PictureColours().at('K')}, {5, 1, 8, 3, PictureColours().at('K')}};
    patterns.AddSheet(sheet);
  }
  template <class T>
  std::unique_ptr<T> Make(int32_t x, int32_t y, int32_t depth = 0) {
    auto s = std::make_unique<T>(context);
    s->X = x;
    s->Y = y;
    s->Depth = depth;
    return s;
  }
  std::unique_ptr<TGrpSprite> Pattern(int32_t pat, int32_t x, int32_t y, bool flip = false) {
    auto s = Make<TGrpSprite>(x, y);
    s->Pat = pat;
    s->Flip = flip;
    return s;
  }
  std::unique_ptr<TDxGrpSprite> Dx(int32_t pat, int32_t x, int32_t y, double sx, double sy,
                                   int32_t angle = 0, bool flip = false) {
    auto s = Make<TDxGrpSprite>(x, y);
    s->Pat = pat;
    s->ScaleX = sx;
    s->ScaleY = sy;
    s->Angle = angle;
    s->Flip = flip;
    return s;
  }
  Rows Drawn(TfSprite& sprite, int32_t w = 6, int32_t h = 4) {
    TSurface s(w, h);
    sprite.Draw(s);
    return PictureOf(s);
  }

  Reporter reporter;
  TDiagnostics diagnostics{reporter};
  TPatCache cache{nullptr, nullptr};
  TPatternList patterns{cache, diagnostics};
  TFontRenderer fonts;
  TSpriteContext context{patterns, fonts, {}};
};

TEST_F(SpritesTest, PatternsAreCentredKeyedAndMirroredInPlace) {
  // A pattern is centred by whole halves of its size. A 3 x 2 pattern at (2, 1) starts at (2 - 1,
  // 1 - 1) = (1, 0), and a 2 x 2 pattern at (3, 3) starts at (2, 2). Flipping mirrors it over the
  // same columns.
  EXPECT_EQ(Drawn(*Pattern(1, 2, 1)), (Rows{".RGB..", ".W.W..", "......", "......"}));
  EXPECT_EQ(Drawn(*Pattern(1, 2, 1, true)), (Rows{".BGR..", ".W.W..", "......", "......"}));
  EXPECT_EQ(Drawn(*Pattern(0, 3, 3)), (Rows{"......", "......", "..RG..", "..BW.."}));
  EXPECT_EQ(Drawn(*Pattern(2, 3, 3)), Rows(4, "......"));  // names no pattern
  EXPECT_EQ(Drawn(*Pattern(-1, 3, 3)), Rows(4, "......"));
  TSurface s(1, 1);
  // Bounds use the same origin, 99..102 by 49..51; a pattern number with no pattern gives a 1 x 1
  // box at the position.
  EXPECT_EQ(Pattern(1, 100, 50)->GetBounds(s), (TRect{99, 49, 102, 51}));
  EXPECT_EQ(Pattern(9, 100, 50)->GetBounds(s), (TRect{100, 50, 101, 51}));
  // At the ends of the 32-bit range the bounds stay in it.
  EXPECT_EQ(Pattern(1, INT32_MIN, INT32_MAX)->GetBounds(s),
            (TRect{INT32_MIN, INT32_MAX - 1, INT32_MIN + 2, INT32_MAX}));
  // Edges past the 32-bit range are held at its ends instead of wrapping.
  EXPECT_EQ(Pattern(9, INT32_MAX, INT32_MAX)->GetBounds(s),
            (TRect{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}));
}

TEST_F(SpritesTest, ScaledRotatedPatternsFollowTheDeviceMapping) {
  // Unscaled and unturned, a pattern lands where a plain pattern sprite puts it.
  EXPECT_EQ(Drawn(*Dx(1, 2, 1, 1, 1)), Drawn(*Pattern(1, 2, 1)));
  EXPECT_EQ(Drawn(*Dx(0, 3, 3, 1, 1)), Drawn(*Pattern(0, 3, 3)));
  // Flip and a negative scale mirror twice.
  EXPECT_EQ(Drawn(*Dx(1, 2, 1, -1, 1, 0, true)), Drawn(*Pattern(1, 2, 1)));
  EXPECT_EQ(Drawn(*Dx(1, 2, 1, 1, 1, 0, true)), Drawn(*Pattern(1, 2, 1, true)));
  // 0.4 of 2 pixels truncates to 0: nothing.
  EXPECT_EQ(Drawn(*Dx(0, 3, 2, 0.4, 1)), Rows(4, "......"));
  // Scale 2 makes pattern 0 4 x 4, centred at (3 - 2, 2 - 2) = (1, 0), with each source pixel
  // doubled.
  EXPECT_EQ(Drawn(*Dx(0, 3, 2, 2, 2)), (Rows{".RRGG.", ".RRGG.", ".BBWW.", ".BBWW."}));
  // -90 and 270 degrees draw alike; 360 as 0.
  EXPECT_EQ(Drawn(*Dx(0, 3, 2, 1, 1, -90)), Drawn(*Dx(0, 3, 2, 1, 1, 270)));
  EXPECT_EQ(Drawn(*Dx(0, 3, 2, 1, 1, 360)), Drawn(*Dx(0, 3, 2, 1, 1, 0)));
  EXPECT_EQ(Drawn(*Dx(0, 3, 2, 1, 1, 90)), (Rows{"......", "..BR..", "..WG..", "......"}));
  struct Case {
    int32_t degrees, device;
  };
  // The cases fit degrees taken modulo 360, then scaled to 256 steps with truncation. 359 gives
  // 255.2, so 255. INT32_MIN is 232 modulo 360, and 232 * 256 / 360 = 164.97 gives 164.
  for (const Case& c : {Case{0, 0}, Case{45, 32}, Case{90, 64}, Case{-90, 192}, Case{270, 192},
                        Case{360, 0}, Case{-360, 0}, Case{359, 255}, Case{INT32_MIN, 164}}) {
    EXPECT_EQ(DeviceAngle(c.degrees), c.device) << c.degrees;
  }
  auto faint = Dx(0, 3, 2, 1, 1);
  faint->Alpha = 0;
  EXPECT_EQ(Drawn(*faint), Rows(4, "......"));
  // Only that the draw completes is checked; the pixels are not compared.
  auto huge = Dx(0, 3, 2, 1e30, -1e30, 7);  // bounded by the surface, whatever the scale
  TSurface s(6, 4);
  huge->Draw(s);
}

TEST_F(SpritesTest, LinesRectsAndTheirBounds) {
  // The line's end point is not drawn: x from 1 to 4 fills columns 1 to 3.
  auto line = Make<TLineSprite>(1, 1);
  line->X2 = 4;
  line->Y2 = 1;
  line->Color = 0xFFFFFF;
  EXPECT_EQ(Drawn(*line), (Rows{"......", ".WWW..", "......", "......"}));
  auto rect = Make<TRectSprite>(4, 3);
  rect->X2 = 1;
  rect->Y2 = 1;  // corners reversed: nothing
  EXPECT_EQ(Drawn(*rect), Rows(4, "......"));
  TSurface s(1, 1);
  // Bounds still put the reversed corners in order.
  EXPECT_EQ(rect->GetBounds(s), (TRect{1, 1, 4, 3}));
  auto point = Make<TLineSprite>(10, 10);
  point->X2 = 10;
  point->Y2 = 10;
  EXPECT_EQ(point->GetBounds(s), (TRect{10, 10, 10, 10}));
  // A zero-size box overlaps nothing, not even a square at the same point.
  EXPECT_FALSE(RectsOverlap(point->GetBounds(s), {10, 10, 11, 11}));
}

TEST_F(SpritesTest, RectsOverlapComparesCentresWithHalfSizes) {
  struct Case {
    TRect a, b;
    bool overlap;
  };
  // The cases fit integer centres and half sizes with a strict test. In the second case the
  // centres 100 and 97 are 3 apart and the half widths 3 and 0 add to 3, so there is no overlap;
  // one pixel right, at 98, the centres are 2 apart and the rects overlap.
  const Case cases[] = {
      {{97, 48, 104, 52}, {100, 50, 101, 51}, true},  // the centre
      {{97, 48, 104, 52}, {97, 50, 98, 51}, false},   // the left edge: not strictly within
      {{97, 48, 104, 52}, {98, 50, 99, 51}, true},   {{0, 0, 0, 0}, {0, 0, 1, 1}, false},
      {{0, 0, 10, 10}, {9, 9, 20, 20}, true},        {{0, 0, 10, 10}, {10, 0, 20, 10}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RectsOverlap(c.a, c.b), c.overlap) << c.a.Left << "," << c.a.Top << " " << c.b.Left;
}

TEST_F(SpritesTest, MapSpritesWrapAroundTheirSurface) {
  auto map = std::make_shared<TSurface>(SurfaceOf({"abcd", "efgh", "RGBW"}));
  auto sprite = [&](int32_t sx, int32_t sy, int32_t vw, int32_t vh, int32_t alpha) {
    auto s = Make<TMapSprite>(0, 0);
    s->Map = map;
    s->W = 4;
    s->H = 3;
    s->ScrollX = sx;
    s->ScrollY = sy;
    s->VW = vw;
    s->VH = vh;
    s->Alpha = alpha;
    return s;
  };
  // Scrolling moves the map's top-left corner and wraps at its width and height: scroll (1, 2)
  // starts the first row at column 1 of the last row, giving GBWR. VW and VH limit the drawn area.
  EXPECT_EQ(Drawn(*sprite(0, 0, 4, 3, 255), 4, 3), (Rows{"abcd", "efgh", "RGBW"}));
  EXPECT_EQ(Drawn(*sprite(3, 0, 4, 3, 255), 4, 3), (Rows{"dabc", "hefg", "WRGB"}));
  EXPECT_EQ(Drawn(*sprite(1, 2, 4, 3, 255), 4, 3), (Rows{"GBWR", "bcda", "fghe"}));
  EXPECT_EQ(Drawn(*sprite(0, 0, 2, 2, 255), 4, 3), (Rows{"ab..", "ef..", "...."}));
  TSurface blended(4, 3);
  // At alpha 128 the map's pixel is blended over the surface's starting pixel, 0.
  sprite(0, 0, 4, 3, 128)->Draw(blended);
  EXPECT_EQ(blended.Pixel(0, 2), BlendPixel(0, 0x0000FF, 128));
  TSurface s(1, 1);
  EXPECT_EQ(sprite(0, 0, 4, 3, 255)->GetBounds(s), TRect{});
  auto none = Make<TMapSprite>(0, 0);
  none->Draw(s);  // no map: nothing
}

TEST_F(SpritesTest, TheListDrawsDeepestFirstAndPicksOwners) {
  TSpriteList list;
  TInstance a{}, b{};
  auto front = Pattern(0, 2, 2);
  front->Depth = 0;
  front->Owner = &a;
  auto back = Pattern(1, 3, 2);
  back->Depth = 5;
  back->Owner = &b;
  auto second = Pattern(0, 4, 2);
  second->Owner = &a;
  list.Add(std::move(front));
  list.Add(std::move(back));
  list.Add(std::move(second));
  TSurface s(6, 4);
  list.DrawSprites(s);
  // Drawn deepest first: pattern 1 at depth 5 goes down first, then both depth-0 copies of pattern
  // 0 cover columns 1 to 4.
  EXPECT_EQ(PictureOf(s)[1], ".RGRG.");  // the depth-0 patterns show over the depth-5 one
  EXPECT_EQ(list.At(0).Depth, 5);
  // Owners come in drawing order, each once: a has two sprites in the box but appears only once.
  EXPECT_EQ(list.HitOwners(s, {2, 1, 5, 3}), (std::vector<TInstance*>{&b, &a}));
  EXPECT_EQ(list.HitOwners(s, {50, 50, 51, 51}), std::vector<TInstance*>{});
  list.ClearSprites();
  EXPECT_EQ(list.Count(), 0u);
}

}  // namespace
}  // namespace kelvo::testing
