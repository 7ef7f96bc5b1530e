#include "platform/GifFile.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/Surface.h"
#include "support/GifFrames.h"
#include "support/ScratchDir.h"

namespace kelvo::testing {
namespace {

constexpr int32_t kW = 40, kH = 30;

// A frame of `colours` different colours (each pixel its own up to that count) and `seed`.
TSurface Frame(int32_t colours, uint32_t seed) {
  TSurface s(kW, kH);
  for (int32_t i = 0; i < kW * kH; ++i) {
    const uint32_t n = static_cast<uint32_t>(i % colours);
    s.SetPixel(i % kW, i / kW, (n * 2654435761u + seed * 97u) & 0xFFFFFFu);
  }
  return s;
}

TEST(GifFile, ColoursStayExactUpTo256AndFramesKeepTheGameTime) {
  ScratchDir dir;
  const std::string path = dir.HostPath("a.gif");
  // One frame a 17 ms pass: at 0, 2, 3, 5, 7 and 9 hundredths once rounded.
  const TSurface frames[] = {Frame(256, 1), Frame(7, 2), Frame(8, 3),
                             Frame(300, 4), Frame(2, 5), Frame(256, 6)};
  {
    TGifWriter gif(path, kW, kH);
    gif.AddFrame(frames[0], 0);
    gif.AddFrame(frames[0], 10);  // the same picture: the first frame lasts longer
    for (int i = 1; i < 6; ++i) gif.AddFrame(frames[i], 17.0 * i);
    gif.Finish(17.0 * 6);
    EXPECT_EQ(gif.FramesWritten(), 5);
  }
  const TGifFrames read = ReadGifFrames(path);
  ASSERT_TRUE(read.Error.empty()) << read.Error;
  // The third frame came 1 hundredth after the second: it takes the second's place.
  EXPECT_EQ(read.Delays, (std::vector<int32_t>{2, 3, 2, 2, 2}));
  ASSERT_EQ(read.Frames.size(), 5u);
  const int shown[] = {0, 2, 3, 4, 5};
  for (int f = 0; f < 5; ++f) {
    const TSurface& want = frames[shown[f]];
    std::set<uint32_t> colours;
    int32_t exact = 0;
    for (int32_t y = 0; y < kH; ++y)
      for (int32_t x = 0; x < kW; ++x) {
        colours.insert(want.Pixel(x, y));
        exact += read.Frames[f][y * kW + x] == want.Pixel(x, y);
      }
    if (shown[f] != 3) {
      EXPECT_EQ(exact, kW * kH) << "frame " << f;
      continue;
    }
    // 300 colours, 4 pixels each: 256 of them kept, the others shown as one of those.
    EXPECT_EQ(exact, 256 * 4);
    for (uint32_t got : read.Frames[f]) EXPECT_EQ(colours.count(got), 1u);
  }
}

TEST(GifFile, OnlyTheChangedRectangleIsWritten) {
  ScratchDir dir;
  const std::string path = dir.HostPath("b.gif");
  TSurface s(kW, kH);
  s.Fill(0x102030);
  {
    TGifWriter gif(path, kW, kH);
    gif.AddFrame(s, 0);
    s.FillRect(5, 7, 8, 9, 0xFF0000);  // 3 x 2 pixels
    gif.AddFrame(s, 20);
    gif.Finish(40);
  }
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  ASSERT_NE(gif, nullptr);
  ASSERT_EQ(DGifSlurp(gif), GIF_OK);
  ASSERT_EQ(gif->ImageCount, 2);
  const GifImageDesc& second = gif->SavedImages[1].ImageDesc;
  EXPECT_EQ(second.Left, 5);
  EXPECT_EQ(second.Top, 7);
  EXPECT_EQ(second.Width, 3);
  EXPECT_EQ(second.Height, 2);
  DGifCloseFile(gif, &error);
}

TEST(GifFile, AFileThatCannotBeWrittenIsAnError) {
  EXPECT_THROW(TGifWriter("/nonexistent-folder/x.gif", 4, 4), EGifError);
}

}  // namespace
}  // namespace kelvo::testing
