// ImGui's triangles drawn onto our surfaces: exact coverage, one blend per pixel, clipping,
// pictures sampled texel by texel, and colours interpolated across a shape.
#include "app/UiRenderer.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <functional>
#include <memory>

#include "app/Ui.h"

namespace kelvo::testing {
namespace {

constexpr uint32_t kGround = 0x102030;

// A 40 x 30 picture of one colour with the draw list calls made over it in one frame.
TSurface Drawn(TUi& ui, const std::function<void(ImDrawList&)>& draw) {
  TSurface picture(40, 30);
  picture.Fill(kGround);
  ui.Frame(picture, 0, [&] { draw(*ImGui::GetForegroundDrawList()); });
  return picture;
}

TEST(UiRenderer, ARectangleCoversItsPixelsOnceAndBlendsByItsAlpha) {
  TUi ui;
  // Half-transparent white over the ground: (255 * 128 + c * 127 + 127) / 255 in each channel.
  const TSurface s = Drawn(ui, [](ImDrawList& d) {
    d.AddRectFilled(ImVec2(10, 5), ImVec2(20, 15), IM_COL32(255, 255, 255, 128));
  });
  auto blend = [](uint32_t c) { return (255 * 128 + c * 127 + 127) / 255; };
  const uint32_t expected = blend(0x30) | blend(0x20) << 8 | blend(0x10) << 16;
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      const bool inside = x >= 10 && x < 20 && y >= 5 && y < 15;
      ASSERT_EQ(s.Pixel(x, y), inside ? expected : kGround) << x << "," << y;
    }
}

TEST(UiRenderer, ClipRectanglesCutWhatIsDrawn) {
  TUi ui;
  const TSurface s = Drawn(ui, [](ImDrawList& d) {
    d.PushClipRect(ImVec2(5, 5), ImVec2(15, 10));
    d.AddRectFilled(ImVec2(0, 0), ImVec2(40, 30), IM_COL32(255, 0, 0, 255));
    d.PopClipRect();
  });
  EXPECT_EQ(s.Pixel(5, 5), 0x0000FFu);
  EXPECT_EQ(s.Pixel(14, 9), 0x0000FFu);
  EXPECT_EQ(s.Pixel(4, 5), kGround);
  EXPECT_EQ(s.Pixel(15, 9), kGround);
  EXPECT_EQ(s.Pixel(14, 10), kGround);
}

TEST(UiRenderer, PicturesAreSampledTexelByTexelAndColoursInterpolated) {
  TUi ui;
  auto picture = std::make_shared<TSurface>(2, 2);
  picture->SetPixel(0, 0, 0x0000FF);
  picture->SetPixel(1, 0, 0x00FF00);
  picture->SetPixel(0, 1, 0xFF0000);
  picture->SetPixel(1, 1, 0xFFFFFF);
  const std::shared_ptr<const TSurface> shown = picture;
  TSurface s(40, 30);
  s.Fill(kGround);
  ui.Frame(s, 0, [&] {
    ImDrawList& d = *ImGui::GetForegroundDrawList();
    d.AddImage(ui.Texture(shown), ImVec2(0, 0), ImVec2(8, 8));  // each texel 4 x 4
    d.AddRectFilledMultiColor(ImVec2(10, 20), ImVec2(30, 22), IM_COL32(0, 0, 0, 255),
                              IM_COL32(255, 255, 255, 255), IM_COL32(255, 255, 255, 255),
                              IM_COL32(0, 0, 0, 255));
  });
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x)
      ASSERT_EQ(s.Pixel(x, y), picture->Pixel(x / 4, y / 4)) << x << "," << y;
  EXPECT_EQ(s.Pixel(8, 0), kGround);
  // Dark on the left, light on the right, growing across.
  EXPECT_LT(s.Pixel(10, 20) & 0xFF, 0x10u);
  EXPECT_GT(s.Pixel(29, 20) & 0xFF, 0xF0u);
  EXPECT_LT(s.Pixel(15, 21) & 0xFF, s.Pixel(25, 21) & 0xFF);
}

}  // namespace
}  // namespace kelvo::testing
