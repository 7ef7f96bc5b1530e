/*
 * Tests picture decoding and text drawing. DecodeImage turns bitmap bytes (1, 4, 8 and 24 bits,
 * 8-bit run-length, and colour-masked 16- and 32-bit), or PNG bytes when its second argument is
 * true, into a TSurface. PictureOf maps that surface back to letter rows for comparison. Bad input
 * must raise EImageError with a message. A PNG written by WritePngFile is read back with
 * LoadImageFile. The font tests draw and measure Shift-JIS text with TFontRenderer, and check how
 * FontFileOf maps face names and how PointsToPixels maps point sizes.
 */
#include "platform/ImageFile.h"

#include <gtest/gtest.h>

#include "platform/Fonts.h"
#include "platform/ShiftJis.h"
#include "support/BitmapFiles.h"
#include "support/Pictures.h"
#include "support/ScratchDir.h"

namespace kelvo::testing {
namespace {

using Rows = std::vector<std::string>;

// One palette shared by the 4- and 8-bit bitmaps. By kIndices and kPicture, index 0 shows as '.',
// 1 as 'R', 2 as 'G' and 3 as 'B'.
const std::vector<uint32_t> kPalette = {0x000000, 0x0000FF, 0x00FF00, 0xFF0000};
// Indices of kPalette, as the picture {".RG", "BR."} of every depth below.
const std::vector<std::vector<uint8_t>> kIndices = {{0, 1, 2}, {3, 1, 0}};
const Rows kPicture = {".RG", "BR."};

TEST(ImageFileTest, BitmapsOfEveryDepthDecodeToTheSameColours) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // Index 1 is the colour of kPalette[1], so in the 1-bit bitmap its pixels read as 'R'.
  std::vector<uint32_t> twoColours = {0x000000, 0x0000FF};
  const Case cases[] = {
      {"24-bit", Bmp24(SurfaceOf(kPicture))},
      {"8-bit", BmpIndexed(8, kPalette, 3, kIndices)},
      {"4-bit", BmpIndexed(4, kPalette, 3, kIndices)},
      {"8-bit RLE", BmpIndexed(8, kPalette, 3, kIndices, true)},
  };
  for (const Case& c : cases) {
    // false selects bitmap decoding; the PNG cases below pass true.
    std::unique_ptr<TSurface> s = DecodeImage(c.bytes, false);
    EXPECT_EQ(PictureOf(*s), kPicture) << c.name;
  }
  std::unique_ptr<TSurface> mono =
      DecodeImage(BmpIndexed(1, twoColours, 3, {{0, 1, 1}, {1, 0, 0}}), false);
  EXPECT_EQ(PictureOf(*mono), (Rows{".RR", "R.."}));
}

TEST(ImageFileTest, BitmapsWithColourMasksDecodeForAnyValidMask) {
  // Masks of whole bytes, masks that straddle bytes (green in bits 4-11), channels wider and
  // narrower than 8 bits, and 16-bit pixels. Channels of 8 bits or more keep a grey exactly;
  // narrower ones keep full and empty channels.
  struct Case {
    const char* name;
    int bits;
    uint32_t red, green, blue;
    Rows picture;
  };
  // 'h' is a grey that only channels of 8 bits or more keep exactly. The narrower masks are
  // checked against '.' in its place.
  const Rows withGrey = {".RGB", "WKYh"}, withoutGrey = {".RGB", "WKY."};
  const Case cases[] = {
      {"bytes", 32, 0x00FF0000, 0x0000FF00, 0x000000FF, withGrey},
      {"straddling", 32, 0x0FF00000, 0x00000FF0, 0x000FF000, withGrey},
      {"ten bits", 32, 0x3FF00000, 0x000FFC00, 0x000003FF, withGrey},
      {"five bits in 32", 32, 0x7C00, 0x03E0, 0x001F, withoutGrey},
      {"565", 16, 0xF800, 0x07E0, 0x001F, withoutGrey},
      {"444 high", 16, 0xF000, 0x0F00, 0x00F0, withoutGrey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<TSurface> s =
        DecodeImage(BmpMasked(SurfaceOf(c.picture), c.bits, c.red, c.green, c.blue), false);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(PictureOf(*s), c.picture);
  }
  const TSurface picture = SurfaceOf(withGrey);
  // A mask that is not one run of bits is refused, as is data cut short.
  EXPECT_THROW(DecodeImage(BmpMasked(picture, 32, 0x00F0F000, 0xFF, 0xFF000000), false),
               EImageError);
  EXPECT_THROW(DecodeImage(BmpMasked(picture, 32, 0xFF0000, 0xFF00, 0xFF).substr(0, 80), false),
               EImageError);
}

TEST(ImageFileTest, PngRoundTripsThroughTheWriter) {
  ScratchDir dir;
  TSurface frame = SurfaceOf({".RGB", "WKY.", "abcd"});
  WritePngFile(frame, 3, 2, dir.HostPath("shot.png"));  // only the top-left 3 x 2
  // Read back through the system form of the folder, with a backslash and an upper-case extension,
  // which must still be taken as PNG.
  std::unique_ptr<TSurface> back = LoadImageFile(dir.system + "\\shot.PNG");
  EXPECT_EQ(PictureOf(*back), (Rows{".RG", "WKY"}));
}

TEST(ImageFileTest, BadFilesRaiseTheDecodersError) {
  ScratchDir dir;
  // Headers claiming 30000 x 30000 pixels at 24 bits, which must be refused as too large.
  std::string huge = BmpHeaders(30000, 30000, 24, 0, {}, 0);
  // A PNG signature and an IHDR chunk declaring 0x7530 = 30000 by 30000 at 8-bit RGB, with nothing
  // after it. The explicit lengths keep the embedded NUL bytes.
  std::string hugePng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) +
                        std::string("\0\0\x75\x30\0\0\x75\x30\x08\x02\0\0\0", 13);
  struct Case {
    const char* name;
    std::string bytes;
    bool png;
    const char* message;  // part of the error text; empty: any
  };
  const Case cases[] = {
      {"huge bitmap", huge, false, "too large"},
      {"huge png", hugePng, true, "too large"},
      {"garbage as bitmap", "not a picture at all", false, ""},
      {"garbage as png", "not a picture at all", true, ""},
      {"truncated bitmap", Bmp24(SurfaceOf(kPicture)).substr(0, 60), false, ""},
      {"empty", "", false, ""},
  };
  for (const Case& c : cases) {
    try {
      DecodeImage(c.bytes, c.png);
      ADD_FAILURE() << c.name << " decoded";
    } catch (const EImageError& e) {
      // find("") is always 0, so a case with an empty message part only checks that a non-empty
      // error was thrown.
      EXPECT_NE(std::string(e.what()), "") << c.name;
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos)
          << c.name << ": " << e.what();
    }
  }
  // A file that is not there is also reported as EImageError.
  EXPECT_THROW(LoadImageFile(dir.system + "\\missing.bmp"), EImageError);
  // Only the extension counts, and its case is ignored, so a base name of "png" does not make a
  // file a PNG.
  EXPECT_TRUE(IsPngPath("a\\B.pNg"));
  EXPECT_FALSE(IsPngPath("a\\png.bmp"));
}

TEST(FontsTest, TextRendersJapaneseInTheColourOnATransparentBackground) {
  TFontRenderer fonts;
  TSurface s(64, 32);
  s.Fill(0x123456);
  s.Font.Points = 12;
  const std::string text = SJ("あA");
  fonts.DrawText(s, 2, 2, text, 0x0000FF);
  // Pixels exactly in the text colour count as ink; any other change from the fill is an edge
  // blended with the background.
  int inked = 0, other = 0;
  for (int32_t y = 0; y < s.Height(); ++y)
    for (int32_t x = 0; x < s.Width(); ++x) {
      const uint32_t p = s.Pixel(x, y);
      if (p == 0x0000FF)
        ++inked;
      else if (p != 0x123456)
        ++other;  // edge pixels mixed with the background
    }
  EXPECT_GT(inked, 0);
  EXPECT_GT(inked + other, 40);
  // The far corner is outside two 12-point glyphs drawn at (2, 2), so it keeps the fill colour.
  EXPECT_EQ(s.Pixel(63, 31), 0x123456u);  // the background stays
  const TTextSize size = fonts.Measure(s, text);
  EXPECT_GE(size.Height, PointsToPixels(12));
  EXPECT_GT(size.Width, size.Height);  // two glyphs
  s.Font.Bold = true;
  EXPECT_GE(fonts.Measure(s, text).Width, size.Width);
  s.Font.Points = 24;
  EXPECT_GT(fonts.Measure(s, text).Height, size.Height);
  EXPECT_EQ(fonts.Measure(s, "").Width, 0);
  // Far off the surface, and sizes out of range: nothing happens.
  s.Font.Points = 1 << 30;
  fonts.DrawText(s, INT64_MAX / 4, -(INT64_MAX / 4), text, 0xFFFFFF);
  // PointsToPixels caps sizes at 512 pixels, so the height of one line stays within twice that.
  EXPECT_LE(fonts.Measure(s, "A").Height, 2 * 512);
}

TEST(FontsTest, FacesMapToInstalledFontsAndSizesToPixels) {
  // An empty face name and an unknown one both fall back to the file used for ＭＳ Ｐゴシック, while ＭＳ
  // ゴシック maps to a file of its own.
  EXPECT_EQ(FontFileOf(""), FontFileOf(SJ("ＭＳ Ｐゴシック")));
  EXPECT_EQ(FontFileOf("NoSuchFace"), FontFileOf(""));
  EXPECT_NE(FontFileOf(SJ("ＭＳ ゴシック")), FontFileOf(""));
  // Points are scaled by four thirds, so 12 gives 16 and 9 gives 12; results below 1 become 1, and
  // large sizes stop at 512.
  EXPECT_EQ(PointsToPixels(12), 16);
  EXPECT_EQ(PointsToPixels(9), 12);
  EXPECT_EQ(PointsToPixels(0), 1);
  EXPECT_EQ(PointsToPixels(-40), 1);
  EXPECT_EQ(PointsToPixels(1 << 30), 512);
}

}  // namespace
}  // namespace kelvo::testing
