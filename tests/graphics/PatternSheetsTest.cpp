#include "graphics/PatternSheets.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Files.h"
#include "platform/ImageFile.h"
#include "platform/Reporter.h"
#include "platform/ShiftJis.h"
#include "support/BitmapFiles.h"
#include "support/Pictures.h"
#include "support/ScratchDir.h"
#include "vm/Diagnostics.h"

namespace kelvo::testing {
namespace {

constexpr uint32_t kBg = 0x808080;
constexpr uint32_t kFrame = 0x0000FF;

// Draws a frame whose top-left corner is (x, y) around an inner area of w x h, the inside
// filled with `inside`.
void DrawFrame(TSurface& s, int32_t x, int32_t y, int32_t w, int32_t h,
               uint32_t inside = 0xFFFFFF) {
  s.FillRect(x, y, x + w + 2, y + h + 2, kFrame);
  s.FillRect(x + 1, y + 1, x + 1 + w, y + 1 + h, inside);
}

TSurface Sheet(int32_t w, int32_t h) {
  TSurface s(w, h);
  s.Fill(kBg);
  return s;
}

class PatternSheetsTest : public ::testing::Test {
 protected:
  // The sheet analysed from the picture, written as a bitmap file.
  std::shared_ptr<TPatRects> Analyse(const TSurface& picture, const std::string& name = "s.bmp") {
    return cache.MakeAllSpPats(dir.Write(name, Bmp24(picture)));
  }

  ScratchDir dir;
  std::vector<std::string> status, logs, boxes;
  TPatCache cache{[this](const std::string& t) { status.push_back(t); },
                  [this](const std::string& t) { logs.push_back(t); }};
  Reporter reporter = [this] {
    Reporter r;
    r.SetSink([this](const TReport& t) { boxes.push_back(t.Text); });
    return r;
  }();
  TDiagnostics diagnostics{reporter};
  TPatternList list{cache, diagnostics};
};

TEST_F(PatternSheetsTest, FramesAreTracedRowByRowFromTheirTopAndRightEdges) {
  TSurface s = Sheet(40, 40);
  DrawFrame(s, 10, 20, 3, 2);
  DrawFrame(s, 20, 2, 5, 5);
  DrawFrame(s, 2, 2, 4, 3);  // same row as the one at (20, 2): numbered before it
  auto sheet = Analyse(s);
  ASSERT_EQ(sheet->Elems.size(), 3u);
  EXPECT_EQ(sheet->Elems[0], (TPatElem{3, 3, 7, 6, kFrame}));
  EXPECT_EQ(sheet->Elems[1], (TPatElem{21, 3, 26, 8, kFrame}));
  EXPECT_EQ(sheet->Elems[2], (TPatElem{11, 21, 14, 23, kFrame}));
  EXPECT_EQ(status, std::vector<std::string>{"s.bmp" + std::string(SJ("を解析しています"))});
  EXPECT_TRUE(logs.empty());
}

TEST_F(PatternSheetsTest, EdgeCasesOfTheScan) {
  struct Case {
    const char* name;
    std::function<void(TSurface&)> draw;
    std::vector<TPatElem> expected;  // empty with `fallback`: one whole-image pattern
    bool fallback;
    std::vector<std::string> log;
  };
  const std::vector<Case> cases = {
      {"all background", [](TSurface&) {}, {}, false, {}},
      {"a difference of 32 is background, 33 is ink",
       [](TSurface& s) {
         s.SetPixel(3, 3, 0x8A8A8C);        // 10 + 10 + 12 = 32 from the background
         s.FillRect(4, 4, 8, 8, 0x8B8A8C);  // 33
       },
       {{5, 5, 7, 7, 0x8B8A8C}},
       false,
       {}},
      {"ink below a frame and at its lower right corner belongs to it",
       [](TSurface& s) {
         DrawFrame(s, 2, 2, 3, 3);
         s.SetPixel(3, 7, kFrame);  // the row below the frame
         s.SetPixel(7, 7, kFrame);  // the column right of it, in that row
       },
       {{3, 3, 6, 6, kFrame}},
       false,
       {}},
      {"a frame touching the right edge of another",
       [](TSurface& s) {
         DrawFrame(s, 2, 2, 3, 3);
         DrawFrame(s, 7, 3, 3, 3);
       },
       {},
       true,
       {"fail to q"}},
      {"a right edge down to the last row",
       [](TSurface& s) {
         s.FillRect(2, 4, 7, 20, kFrame);
         s.FillRect(3, 5, 6, 20, 0xFFFFFF);
       },
       {{3, 5, 6, 18, kFrame}},
       false,
       {}},
      {"a top edge to the last column",
       [](TSurface& s) { s.FillRect(5, 5, 20, 8, kFrame); },
       {},
       true,
       {"fail to q"}},
      {"an inner size below 1",
       [](TSurface& s) { s.FillRect(10, 4, 12, 12, kFrame); },
       {},
       true,
       {"(10,4)-(0,6)", "fail to q"}},
  };
  for (const Case& c : cases) {
    logs.clear();
    TSurface s = Sheet(20, 20);
    c.draw(s);
    auto sheet = Analyse(s, std::string(c.name) + ".bmp");
    if (c.fallback)
      EXPECT_EQ(sheet->Elems, (std::vector<TPatElem>{{1, 1, 20, 20, kBg}})) << c.name;
    else
      EXPECT_EQ(sheet->Elems, c.expected) << c.name;
    EXPECT_EQ(logs, c.log) << c.name;
  }
}

// Ink in the column just right of a frame, on the frame's top row, used to stop the scan from
// moving on; it must end like any other sheet.
TEST_F(PatternSheetsTest, InkRightOfAFrameOnItsTopRowIsPassedOver) {
  TSurface s = Sheet(20, 12);
  DrawFrame(s, 2, 4, 3, 3);
  s.SetPixel(7, 7, kFrame);  // right of the frame, below the top row: touches the right edge
  auto touching = Analyse(s, "touching.bmp");
  EXPECT_EQ(touching->Elems.size(), 1u);
  EXPECT_EQ(logs, std::vector<std::string>{"fail to q"});

  logs.clear();
  TSurface t = Sheet(20, 12);
  DrawFrame(t, 2, 4, 3, 3);
  DrawFrame(t, 10, 0, 2, 2);
  t.SetPixel(7, 9, kFrame);  // the column right of the frame, in the row below it
  auto sheet = Analyse(t, "right.bmp");
  EXPECT_EQ(sheet->Elems, (std::vector<TPatElem>{{11, 1, 13, 3, kFrame}, {3, 5, 6, 8, kFrame}}));
  EXPECT_TRUE(logs.empty());
  EXPECT_EQ(FindRectAt(*sheet, 7, 9), &sheet->Elems[1]);
  EXPECT_EQ(FindRectAt(*sheet, 8, 9), nullptr);
  EXPECT_EQ(ColorDiff(0xFF112233, 0x00112233), 0);
  EXPECT_EQ(ColorDiff(0x000000, 0x0A0B0C), 33);
}

// The sheet shown in place of a missing one: one pattern, its frame's colour transparent.
TEST_F(PatternSheetsTest, TheKernelsMissingSheetPictureIsOnePattern) {
  auto sheet =
      cache.MakeAllSpPats(FromPosixPath(std::string(KELVO_SOURCE_DIR) + "/kernel/images/404.bmp"));
  ASSERT_EQ(sheet->Elems.size(), 1u);
  const TPatElem& e = sheet->Elems[0];
  EXPECT_EQ(e.KeyColor, 0xFF00FFu);
  EXPECT_EQ(e.Right - e.Left, sheet->Surface->Width() - 5);
  EXPECT_EQ(e.Bottom - e.Top, sheet->Surface->Height() - 4);
  EXPECT_TRUE(logs.empty());
}

TEST_F(PatternSheetsTest, TheCacheKeepsSheetsWhileTheirFilesAreUnchanged) {
  TSurface s = Sheet(16, 16);
  DrawFrame(s, 1, 1, 3, 3);
  const std::string path = dir.Write("a.bmp", Bmp24(s));
  auto first = cache.MakeAllSpPats(path);
  EXPECT_EQ(cache.MakeAllSpPats(path), first);
  // Paths compare ignoring case.
  std::string upper = path;
  upper.replace(upper.size() - 5, 5, "A.BMP");
  EXPECT_EQ(cache.getWithoutReload(upper), std::make_pair(first, true));

  DrawFrame(s, 8, 8, 4, 4);
  dir.Write("a.bmp", Bmp24(s));
  std::filesystem::last_write_time(
      dir.HostPath("a.bmp"),
      std::filesystem::file_time_type::clock::now() + std::chrono::seconds(5));
  EXPECT_FALSE(cache.getWithoutReload(path).second);
  auto second = cache.MakeAllSpPats(path);
  EXPECT_NE(second, first);
  EXPECT_EQ(second->Elems.size(), 2u);
  EXPECT_EQ(first->Elems.size(), 1u);  // whoever still holds the old sheet keeps it whole
  EXPECT_EQ(cache.Size(), 1u);
  EXPECT_EQ(cache.getWithoutReload(dir.system + "\\none.bmp").first, nullptr);
}

TEST_F(PatternSheetsTest, ASheetThatDoesNotDecodeIsNeverCached) {
  const std::string path = dir.Write("bad.bmp", "BM not really");
  EXPECT_THROW(cache.MakeAllSpPats(path), EImageError);
  EXPECT_THROW(cache.MakeAllSpPats(path), EImageError);  // no half-built sheet comes back
  EXPECT_EQ(cache.Size(), 0u);
  EXPECT_THROW(list.AddSheet(path), EImageError);
  EXPECT_EQ(list.SheetCount(), 0u);
}

TEST_F(PatternSheetsTest, TheListNumbersPatternsOverItsSheets) {
  TSurface two = Sheet(20, 10);
  DrawFrame(two, 1, 1, 3, 2);
  DrawFrame(two, 8, 1, 7, 4);
  auto a = Analyse(two, "two.bmp");
  auto empty = Analyse(Sheet(5, 5), "empty.bmp");
  TSurface one = Sheet(10, 10);
  DrawFrame(one, 1, 1, 5, 6);
  auto b = Analyse(one, "one.bmp");
  list.AddSheet(a);
  list.AddSheet(empty);
  list.AddSheet(b);
  list.AddSheet(a);  // the same sheet twice
  EXPECT_EQ(list.TotalCount(), 5);
  using P = std::pair<int32_t, int32_t>;
  struct Case {
    int32_t n;
    P located, size;
  };
  const Case cases[] = {{-1, {-1, -1}, {0, 0}}, {0, {0, 0}, {3, 2}},          {1, {0, 1}, {7, 4}},
                        {2, {2, 0}, {5, 6}},    {3, {3, 0}, {3, 2}},          {4, {3, 1}, {7, 4}},
                        {5, {-1, -1}, {0, 0}},  {INT32_MAX, {-1, -1}, {0, 0}}};
  for (const Case& c : cases) {
    EXPECT_EQ(list.Locate(c.n), c.located) << c.n;
    EXPECT_EQ(list.PatSize(c.n), c.size) << c.n;
  }
  list.TruncateAt(5);  // names no pattern: nothing removed
  EXPECT_EQ(list.SheetCount(), 4u);
  list.TruncateAt(2);
  EXPECT_EQ(list.SheetCount(), 2u);  // the empty sheet before it stays
  EXPECT_EQ(list.TotalCount(), 2);
  EXPECT_TRUE(boxes.empty());

  for (int i = 0; i < 201; ++i) list.AddSheet(empty);
  list.AddSheet(b);
  EXPECT_EQ(list.Locate(2), P(203, 0));
  EXPECT_EQ(boxes, std::vector<std::string>{"203??"});

  SetKeyColor(*b, 0x123456);
  EXPECT_EQ(b->CurKey, 0x123456);
  EXPECT_EQ(b->Surface->ColorKey(), 0x123456u);
}

}  // namespace
}  // namespace kelvo::testing
