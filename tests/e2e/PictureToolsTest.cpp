// kelvo-paint and kelvo-sheetmaker: pixel-art texts become sprites, sprites become a pattern
// sheet that the player's analysis cuts back into the same pictures, in the same order.
#include <gtest/gtest.h>

#include <fstream>

#include "e2e/RunKelvo.h"
#include "graphics/PatternSheets.h"
#include "platform/ImageFile.h"
#include "support/ScratchDir.h"

namespace kelvo::testing {
namespace {

// Sprites of several sizes: a one-pixel one, wide and tall ones, transparent corners, black
// pixels (the sheet's background colour) inside a sprite, and a scaled one.
constexpr const char* kArt =
    "colour . transparent\n"
    "colour K 000000\n"
    "colour W FFFFFF\n"
    "colour R FF2010  # red\n"
    "sprite a_dot\nW\nend\n"
    "sprite b_ship\n..W..\n.WRW.\nWKKKW\nW...W\nend\n"
    "sprite c_bar\nRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR\nend\n"
    "sprite d_tall\nK\nW\nK\nW\nK\nW\nK\nW\nK\nend\n"
    "scale 3\n"
    "sprite e_big\n.W\nRK\nend\n";

TEST(PictureTools, TheAnalysisCutsTheSheetBackIntoTheSprites) {
  ScratchDir scratch;
  const std::string& dir = scratch.host;
  std::ofstream(dir + "/art.txt") << kArt;
  TKelvoRun paint = RunTool("kelvo-paint", {dir + "/art.txt", dir + "/sprites"});
  ASSERT_EQ(paint.exitCode, 0) << paint.err;
  const std::vector<std::string> names = {"a_dot", "b_ship", "c_bar", "d_tall", "e_big"};
  // Narrow shelves, so that the frames stand on several shelves of different heights.
  for (const char* width : {"24", "256"}) {
    const std::string sheetPath = dir + "/sheet" + width + ".png";
    TKelvoRun sheet = RunTool("kelvo-sheetmaker", {"--width", width, dir + "/sprites", sheetPath});
    ASSERT_EQ(sheet.exitCode, 0) << sheet.err;
    EXPECT_NE(sheet.out.find("1\tb_ship\t5x4\n"), std::string::npos) << sheet.out;

    std::vector<std::string> log;
    TPatCache cache([](const std::string&) {}, [&log](const std::string& s) { log.push_back(s); });
    std::shared_ptr<TPatRects> cut = cache.MakeAllSpPats(sheetPath);
    EXPECT_TRUE(log.empty()) << log.front();
    ASSERT_EQ(cut->Elems.size(), names.size()) << width;
    for (size_t i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(names[i] + " on the sheet of width " + width);
      const std::unique_ptr<TSurface> sprite = LoadImageFile(dir + "/sprites/" + names[i] + ".png");
      const TPatElem& e = cut->Elems[i];
      ASSERT_EQ(e.Right - e.Left, sprite->Width());
      ASSERT_EQ(e.Bottom - e.Top, sprite->Height());
      // Drawn with its key, the pattern shows the sprite: transparent pixels are the key,
      // every painted pixel keeps its colour and differs from the key.
      for (int32_t y = 0; y < sprite->Height(); ++y)
        for (int32_t x = 0; x < sprite->Width(); ++x) {
          const uint32_t painted = sprite->Pixel(x, y);
          const uint32_t onSheet = cut->Surface->Pixel(e.Left + x, e.Top + y);
          ASSERT_EQ(onSheet, painted) << x << "," << y;
          ASSERT_EQ(painted == 0xFF00FF, onSheet == e.KeyColor) << x << "," << y;
        }
    }
  }
  // The scaled sprite is 3 x 3 pixels per character; its transparent corner is the key.
  const std::unique_ptr<TSurface> big = LoadImageFile(dir + "/sprites/e_big.png");
  EXPECT_EQ(big->Width(), 6);
  EXPECT_EQ(big->Pixel(2, 2), 0xFF00FFu);
  EXPECT_EQ(big->Pixel(3, 2), 0xFFFFFFu);
  EXPECT_EQ(big->Pixel(0, 5), 0x1020FFu);
}

TEST(PictureTools, MistakesNameTheLineAndColumn) {
  ScratchDir scratch;
  const std::string& dir = scratch.host;
  struct Case {
    const char* text;
    const char* err;
  };
  for (const Case& c :
       {Case{"colour . transparent\nsprite s\n..x\nend\n", ":3:3: 'x' is not in the palette"},
        Case{"colour . transparent\nsprite s\n..\n...\nend\n",
             ":4:1: row is 3 pixels wide, the sprite 2"},
        Case{"colour W FFFFF\n", ":1:10: colour 'FFFFF' is not RRGGBB or transparent"},
        Case{"colour W FF00FF\n", ":1:10: FF00FF is kept for transparent pixels"},
        Case{"colour . transparent\nsprite s\n.\nend\nsprite s\n.\nend\n",
             ":5:8: sprite s is defined twice"},
        Case{"colour . transparent\n  sprite s\n.\n", ":2:3: sprite s has no end"},
        Case{"scale 0\n", ":1:7: scale is a whole number 1 .. 16"},
        Case{"paint x\n", ":1:1: unknown command 'paint'"},
        Case{"# nothing\n", ":1:1: no sprite in the file"}}) {
    std::ofstream(dir + "/art.txt", std::ios::trunc) << c.text;
    TKelvoRun r = RunTool("kelvo-paint", {dir + "/art.txt", dir + "/out"});
    EXPECT_EQ(r.exitCode, 1) << c.text;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << c.text << r.err;
  }
  TKelvoRun empty = RunTool("kelvo-sheetmaker", {dir + "/nothing", dir + "/s.png"});
  EXPECT_EQ(empty.exitCode, 1);
}

}  // namespace
}  // namespace kelvo::testing
