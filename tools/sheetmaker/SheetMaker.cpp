// kelvo-sheetmaker [--width N] DIR OUT.png: lays the PNG sprites of a folder, in the order of
// their file names, on one pattern sheet. Each sprite sits inside a one-pixel frame of the
// colour FF00FF on a black background, so the player cuts the sheet back into exactly these
// patterns, numbered in this order; pixels of FF00FF inside a sprite are its transparent ones.
// Standard output lists the patterns: number, a tab, the sprite's name, a tab, its size.
//
// Layout: frames stand on shelves from left to right, a shelf at most --width pixels wide
// (default 256, or wider when one sprite needs it). Every frame keeps one background column
// after it and one background row below its shelf; the sheet has a background margin of one
// pixel at the top, left and bottom and of two at the right. The analysis reads a frame from its
// top-left corner along its top edge and down its right edge: it needs background right of and
// below those edges, and refuses a top edge that reaches the last-but-one column.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ImageFile.h"
#include "platform/Surface.h"

namespace {

constexpr uint32_t kFrame = 0xFF00FF;
constexpr uint32_t kBackground = 0x000000;

struct TPlaced {
  std::string name;
  std::unique_ptr<kelvo::TSurface> image;
  int32_t x = 0, y = 0;  // the frame's top-left corner
};

}  // namespace

int main(int argc, char** argv) {
  int32_t maxWidth = 256;
  int arg = 1;
  if (argc == 5 && std::string(argv[1]) == "--width") {
    maxWidth = std::atoi(argv[2]);
    arg = 3;
  }
  if (argc - arg != 2 || maxWidth < 4 || maxWidth > 8192) {
    std::fprintf(stderr, "Usage: kelvo-sheetmaker [--width 4..8192] DIR OUT.png\n");
    return 2;
  }
  const std::filesystem::path dir = argv[arg];
  const std::string out = argv[arg + 1];
  std::vector<TPlaced> sprites;
  try {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      if (entry.is_regular_file() && kelvo::IsPngPath(entry.path().string()))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files)
      sprites.push_back({f.stem().string(), kelvo::LoadImageFile(f.string())});
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelvo-sheetmaker: %s\n", e.what());
    return 1;
  }
  if (sprites.empty()) {
    std::fprintf(stderr, "kelvo-sheetmaker: no PNG sprite in %s\n", dir.string().c_str());
    return 1;
  }

  // Shelves: a frame is the sprite plus one pixel all round; one background pixel between
  // frames and between shelves, and the margins of the sheet.
  for (const TPlaced& s : sprites) maxWidth = std::max(maxWidth, s.image->Width() + 5);
  int32_t x = 1, y = 1, shelfHeight = 0, sheetWidth = 0;
  for (TPlaced& s : sprites) {
    const int32_t fw = s.image->Width() + 2, fh = s.image->Height() + 2;
    if (x > 1 && x + fw + 2 > maxWidth) {
      x = 1;
      y += shelfHeight + 1;
      shelfHeight = 0;
    }
    s.x = x;
    s.y = y;
    x += fw + 1;
    shelfHeight = std::max(shelfHeight, fh);
    sheetWidth = std::max(sheetWidth, x + 1);
  }
  const int32_t sheetHeight = y + shelfHeight + 1;
  if (!kelvo::TSurface::SizeAllowed(sheetWidth, sheetHeight)) {
    std::fprintf(stderr, "kelvo-sheetmaker: the sheet would be too large (%d x %d)\n", sheetWidth,
                 sheetHeight);
    return 1;
  }

  kelvo::TSurface sheet(sheetWidth, sheetHeight);
  sheet.Fill(kBackground);
  int number = 0;
  for (const TPlaced& s : sprites) {
    const int32_t w = s.image->Width(), h = s.image->Height();
    sheet.FillRect(s.x, s.y, s.x + w + 2, s.y + h + 2, kFrame);
    sheet.Copy(s.x + 1, s.y + 1, *s.image, s.image->ClientRect(), false, false);
    std::printf("%d\t%s\t%dx%d\n", number++, s.name.c_str(), w, h);
  }
  try {
    // The sheet's folder is made when missing, as kelvo-paint makes its own.
    const std::filesystem::path folder = std::filesystem::path(out).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder);
    kelvo::WritePngFile(sheet, sheetWidth, sheetHeight, out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kelvo-sheetmaker: %s\n", e.what());
    return 1;
  }
  return 0;
}
