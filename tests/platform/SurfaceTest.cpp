/*
 * Checks TSurface drawing against small letter pictures: each case draws once on a fresh surface
 * and compares PictureOf rows, where '.' is an untouched pixel and W is 0xFFFFFF. SurfaceOf builds
 * sources from the same letters, and SetColorKey makes K the colour that keyed copies skip. Cases
 * push coordinates far past the surface to show clipping.
 */
#include "platform/Surface.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "support/Pictures.h"

namespace kelvo::testing {
namespace {

using Rows = std::vector<std::string>;

// Right and bottom are exclusive, so {1,1,3,2} fills x 1..2 on row 1 only; reversed corners are
// not swapped and fill nothing.
TEST(SurfaceTest, FillRectUsesCornersAsGivenAndClips) {
  struct Case {
    int64_t l, t, r, b;
    Rows expected;
  };
  const Case cases[] = {
      {1, 1, 3, 2, {"....", ".WW.", "...."}},    // right and bottom excluded
      {3, 2, 1, 1, {"....", "....", "...."}},    // reversed corners fill nothing
      {-5, -5, 2, 1, {"WW..", "....", "...."}},  // clipped at the top left
      {2, 1, INT_MAX, INT_MAX, {"....", "..WW", "..WW"}},
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, {"WWWW", "WWWW", "WWWW"}},
      {4, 0, 9, 3, {"....", "....", "...."}},  // wholly outside
  };
  for (const Case& c : cases) {
    TSurface s(4, 3);
    s.FillRect(c.l, c.t, c.r, c.b, 0xFFFFFF);
    EXPECT_EQ(PictureOf(s), c.expected) << c.l << "," << c.t << "," << c.r << "," << c.b;
  }
}

// The end point is dropped: (0,0)-(4,2) gives two pixels on each of rows 0 and 1, and a line from
// a point to itself draws nothing.
TEST(SurfaceTest, LineExcludesItsEndPoint) {
  struct Case {
    int64_t x1, y1, x2, y2;
    Rows expected;
  };
  const Case cases[] = {
      {0, 0, 4, 0, {"WWWW.", ".....", ".....", "....."}},
      {4, 4, 0, 0, {".....", ".W...", "..W..", "...W.", "....W"}},
      {0, 0, 0, 3, {"W....", "W....", "W....", "....."}},
      {0, 0, 4, 2, {"WW...", "..WW.", ".....", ".....", "....."}},
      {2, 2, 2, 2, {".....", ".....", ".....", ".....", "....."}},  // a point draws nothing
      // Far outside on both ends: only the part on the surface is drawn, without a hang.
      {-2147483648LL, 1, 2147483647LL, 1, {".....", "WWWWW", ".....", ".....", "....."}},
      {INT_MIN, INT_MIN, INT_MAX, INT_MAX, {"W....", ".W...", "..W..", "...W.", "....W"}},
  };
  for (const Case& c : cases) {
    TSurface s(5, c.expected.size());
    s.Line(c.x1, c.y1, c.x2, c.y2, 0xFFFFFF);
    EXPECT_EQ(PictureOf(s), c.expected) << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2;
  }
}

const Rows kSource = {"KRGK", "BKWK"};  // K is the key colour

// Mirroring flips the whole requested source rectangle before clipping: with from {-2,0,2,1},
// destination x 0..3 read source x 1, 0, -1, -2, so only R and K land. Keyed and mirrored, row
// KRGK becomes KGRK and then ..GR.. at x 1.
TEST(SurfaceTest, CopySkipsTheKeyAndMirrorsInPlace) {
  struct Case {
    bool keyed, mirror;
    int64_t x, y;
    TRect from;
    Rows expected;
  };
  const Case cases[] = {
      {false, false, 1, 1, {0, 0, 4, 2}, {"......", ".KRGK.", ".BKWK.", "......"}},
      {true, false, 1, 1, {0, 0, 4, 2}, {"......", "..RG..", ".B.W..", "......"}},
      {true, true, 1, 1, {0, 0, 4, 2}, {"......", "..GR..", "..W.B.", "......"}},
      {true, false, 0, 0, {1, 0, 3, 2}, {"RG....", ".W....", "......", "......"}},
      {true, true, 0, 0, {1, 0, 3, 2}, {"GR....", "W.....", "......", "......"}},
      // Clipped by the destination on the left and bottom: the rest keeps its place.
      {true, false, -2, 3, {0, 0, 4, 2}, {"......", "......", "......", "G....."}},
      // A source rectangle beyond the source: only its part on the source is drawn.
      {false, false, 0, 0, {2, 1, 9, 9}, {"WK....", "......", "......", "......"}},
      {false, true, 0, 0, {-2, 0, 2, 1}, {"RK....", "......", "......", "......"}},
  };
  const TSurface src = [] {
    TSurface s = SurfaceOf(kSource);
    s.SetColorKey(PictureColours().at('K'));
    return s;
  }();
  for (const Case& c : cases) {
    TSurface dst(6, 4);
    dst.Copy(c.x, c.y, src, c.from, c.keyed, c.mirror);
    EXPECT_EQ(PictureOf(dst), c.expected)
        << "keyed " << c.keyed << " mirror " << c.mirror << " at " << c.x << "," << c.y;
  }
}

// Opacity is clamped to 0..255, so -5 acts as 0 and 1000 as 255; white over grey gives 0xC0C0C0 at
// 128 and 0xA0A0A0 at 64, and the keyed pixel never changes.
TEST(SurfaceTest, BlendMixesByOpacityAndKeepsTheKey) {
  TSurface src = SurfaceOf({"WK"});
  src.SetColorKey(PictureColours().at('K'));
  struct Case {
    int32_t alpha;
    uint32_t left, right;
  };
  const Case cases[] = {
      {0, 0x808080, 0x808080},    {-5, 0x808080, 0x808080},  {255, 0xFFFFFF, 0x808080},
      {1000, 0xFFFFFF, 0x808080}, {128, 0xC0C0C0, 0x808080}, {64, 0xA0A0A0, 0x808080},
  };
  for (const Case& c : cases) {
    TSurface dst(2, 1);
    dst.Fill(0x808080);
    dst.Blend(0, 0, src, {0, 0, 2, 1}, c.alpha);
    EXPECT_EQ(dst.Pixel(0, 0), c.left) << c.alpha;
    EXPECT_EQ(dst.Pixel(1, 0), c.right) << c.alpha;
  }
  // The second colour is weighted by the opacity: at 128 the full red of 0xFF0000 gives 0x80 and
  // the full blue of 0x0000FF keeps 0x7F.
  EXPECT_EQ(BlendPixel(0x0000FF, 0xFF0000, 128), 0x80007Fu);
}

// The scaled rectangle is centred on (2,2), so a 2x2 result covers 1..2 on both axes. A negative
// width or height mirrors that axis, and 64 angle units are a quarter turn.
TEST(SurfaceTest, DrawRotatedMapsScalesMirrorsAndTurnsClockwise) {
  TSurface src = SurfaceOf({"RG", "BW"});
  src.SetColorKey(PictureColours().at('K'));
  struct Case {
    double w, h;
    int32_t angle;
    Rows expected;
  };
  const Case cases[] = {
      {2, 2, 0, {"....", ".RG.", ".BW.", "...."}},
      {-2, 2, 0, {"....", ".GR.", ".WB.", "...."}},  // mirrored left to right
      {2, -2, 0, {"....", ".BW.", ".RG.", "...."}},  // mirrored top to bottom
      {2, 2, 64, {"....", ".BR.", ".WG.", "...."}},  // a quarter turn clockwise
      {2, 2, 128, {"....", ".WB.", ".GR.", "...."}},
      {4, 4, 0, {"RRGG", "RRGG", "BBWW", "BBWW"}},  // doubled
      {0, 2, 0, {"....", "....", "....", "...."}},  // a zero size draws nothing
  };
  for (const Case& c : cases) {
    TSurface dst(4, 4);
    dst.DrawRotated(2, 2, src, {0, 0, 2, 2}, c.w, c.h, c.angle, 255);
    EXPECT_EQ(PictureOf(dst), c.expected) << c.w << "x" << c.h << " angle " << c.angle;
  }
  TSurface blended(4, 4);
  blended.Fill(0x808080);
  blended.DrawRotated(2, 2, src, {0, 0, 2, 2}, 2, 2, 0, 0);
  EXPECT_EQ(blended.Pixel(1, 1), 0x808080u);  // opacity 0 draws nothing
  blended.DrawRotated(2, 2, src, {0, 0, 2, 2}, 2, 2, 0, 128);
  EXPECT_EQ(blended.Pixel(2, 2), 0xC0C0C0u);
  EXPECT_EQ(blended.Pixel(0, 0), 0x808080u);
}

// Every operation with hostile numbers: it returns, and a draw wholly off the surface leaves
// it as it was (the sanitizer build checks that nothing is written outside).
TEST(SurfaceTest, HostileArgumentsNeverEscapeTheSurface) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Int-range bounds and values a quarter of int64 range, plus NaN and infinities, go in as
  // corners, ends, offsets and sizes.
  const int64_t ints[] = {INT_MIN, -1, 0, 3, INT_MAX, INT64_MAX / 4, -(INT64_MAX / 4)};
  const double reals[] = {nan, inf, -inf, 1e30, -1e30, 0.0, 2.5, -3.0};
  TSurface src = SurfaceOf({"RG", "BW"});
  TSurface dst(5, 5);
  for (int64_t a : ints) {
    for (int64_t b : ints) {
      dst.FillRect(a, b, b, a, 0x111111);
      dst.Line(a, b, b, a, 0x222222);
      dst.Copy(a, b, src, {static_cast<int32_t>(a), 0, static_cast<int32_t>(b), 2}, true, true);
      dst.Blend(a, b, src, {0, static_cast<int32_t>(a), 2, static_cast<int32_t>(b)}, 100);
    }
  }
  for (double w : reals)
    for (double c : reals) dst.DrawRotated(c, 2, src, {0, 0, 2, 2}, w, w, INT_MIN, 200);
  // Every draw below lies wholly off the 5x5 surface, so no pixel may change.
  TSurface untouched(5, 5);
  untouched.Copy(INT_MAX, INT_MAX, src, {0, 0, 2, 2}, false, false);
  untouched.DrawRotated(1e30, 1e30, src, {0, 0, 2, 2}, 1e30, 1e30, 3, 255);
  untouched.Line(-100, -100, -100, 100, 0xFFFFFF);
  untouched.FillRect(5, 0, 9, 9, 0xFFFFFF);
  EXPECT_EQ(PictureOf(untouched), Rows(5, "....."));
}

// Too many pixels throw ESurfaceTooLarge; a negative width gives an empty surface where Pixel
// reads 0 and drawing does nothing.
TEST(SurfaceTest, SizesAreBoundedAndNegativeSizesAreEmpty) {
  EXPECT_THROW(TSurface(30000, 30000), ESurfaceTooLarge);
  EXPECT_THROW(TSurface(INT_MAX, 1), ESurfaceTooLarge);
  TSurface empty(-4, 7);
  EXPECT_EQ(empty.Width(), 0);
  EXPECT_EQ(empty.Pixel(0, 0), 0u);
  empty.FillRect(0, 0, 9, 9, 1);
  empty.Line(0, 0, 9, 9, 1);
}

}  // namespace
}  // namespace kelvo::testing
