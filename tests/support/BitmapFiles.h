#pragma once
// Windows bitmap files made in memory for the image and sheet tests: 24-bit pictures of a
// surface, palette pictures of 1, 4 and 8 bits per pixel, plain or run-length encoded, and
// 16- and 32-bit pictures laid out by colour masks.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Surface.h"

namespace kelvo::testing {

inline void PutLE(std::string& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// File header and BITMAPINFOHEADER; `height` is written as given (negative: top-down).
inline std::string BmpHeaders(int32_t width, int32_t height, int bits, uint32_t compression,
                              const std::vector<uint32_t>& palette, size_t dataSize) {
  std::string h;
  const uint32_t offset = 14 + 40 + static_cast<uint32_t>(palette.size()) * 4;
  h += "BM";
  PutLE(h, offset + static_cast<uint32_t>(dataSize), 4);
  PutLE(h, 0, 4);
  PutLE(h, offset, 4);
  PutLE(h, 40, 4);
  PutLE(h, static_cast<uint32_t>(width), 4);
  PutLE(h, static_cast<uint32_t>(height), 4);
  PutLE(h, 1, 2);
  PutLE(h, bits, 2);
  PutLE(h, compression, 4);
  PutLE(h, static_cast<uint32_t>(dataSize), 4);
  PutLE(h, 2835, 4);
  PutLE(h, 2835, 4);
  PutLE(h, static_cast<uint32_t>(palette.size()), 4);
  PutLE(h, 0, 4);
  // Palette entries are blue, green, red, 0: a colour 0xBBGGRR written as RGBQUAD.
  for (uint32_t c : palette) PutLE(h, ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF), 4);
  return h;
}

// The surface as a bottom-up 24-bit bitmap.
inline std::string Bmp24(const TSurface& s) {
  const int32_t stride = (s.Width() * 3 + 3) & ~3;
  std::string data;
  for (int32_t y = s.Height() - 1; y >= 0; --y) {
    for (int32_t x = 0; x < s.Width(); ++x) {
      const uint32_t c = s.Pixel(x, y);
      data.push_back(static_cast<char>((c >> 16) & 0xFF));
      data.push_back(static_cast<char>((c >> 8) & 0xFF));
      data.push_back(static_cast<char>(c & 0xFF));
    }
    data.append(static_cast<size_t>(stride - s.Width() * 3), '\0');
  }
  return BmpHeaders(s.Width(), s.Height(), 24, 0, {}, data.size()) + data;
}

// A palette bitmap of `bits` (1, 4, 8) per pixel with the indices given row by row from the
// top, bottom-up in the file; with `rle` (8 bits only) run-length encoded, one run per pixel.
inline std::string BmpIndexed(int bits, const std::vector<uint32_t>& palette, int32_t width,
                              const std::vector<std::vector<uint8_t>>& rows, bool rle = false) {
  const auto height = static_cast<int32_t>(rows.size());
  std::string data;
  for (int32_t y = height - 1; y >= 0; --y) {
    if (rle) {
      for (uint8_t index : rows[y]) {
        data.push_back(1);
        data.push_back(static_cast<char>(index));
      }
      data.push_back(0);
      data.push_back(y == 0 ? 1 : 0);  // end of line, or end of bitmap
      continue;
    }
    std::string row;
    int acc = 0, filled = 0;
    for (uint8_t index : rows[y]) {
      acc = (acc << bits) | index;
      filled += bits;
      if (filled == 8) {
        row.push_back(static_cast<char>(acc));
        acc = filled = 0;
      }
    }
    if (filled) row.push_back(static_cast<char>(acc << (8 - filled)));
    while (row.size() % 4) row.push_back('\0');
    data += row;
  }
  return BmpHeaders(width, height, bits, rle ? 1 : 0, palette, data.size()) + data;
}

// The surface as a top-down bitmap of `bits` (16 or 32) per pixel whose channels lie where
// the masks (red, green, blue) say (BI_BITFIELDS, the masks right after the 40-byte header).
// Each 8-bit channel is scaled to its mask's width, rounded.
inline std::string BmpMasked(const TSurface& s, int bits, uint32_t red, uint32_t green,
                             uint32_t blue) {
  auto put = [](uint32_t channel, uint32_t mask) -> uint32_t {
    if (mask == 0) return 0;
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;
    const uint64_t max = mask >> shift;
    return static_cast<uint32_t>((channel * max + 127) / 255) << shift;
  };
  const int32_t stride = (s.Width() * bits + 31) / 32 * 4;
  std::string data;
  for (int32_t y = 0; y < s.Height(); ++y) {
    std::string row;
    for (int32_t x = 0; x < s.Width(); ++x) {
      const uint32_t c = s.Pixel(x, y);
      PutLE(row, put(c & 0xFF, red) | put((c >> 8) & 0xFF, green) | put((c >> 16) & 0xFF, blue),
            bits / 8);
    }
    row.resize(static_cast<size_t>(stride), '\0');
    data += row;
  }
  std::string file = BmpHeaders(s.Width(), -s.Height(), bits, 3, {}, data.size());
  std::string masks;
  for (uint32_t m : {red, green, blue}) PutLE(masks, m, 4);
  file.insert(54, masks);
  std::string fixed;
  PutLE(fixed, static_cast<uint32_t>(file.size() + data.size()), 4);
  PutLE(fixed, 0, 4);
  PutLE(fixed, 54 + 12, 4);
  file.replace(2, 12, fixed);
  return file + data;
}

}  // namespace kelvo::testing
