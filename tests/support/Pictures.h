#pragma once
// Small surfaces written and read as text pictures, one character per pixel, so that pixel-exact
// expectations read as the picture they describe. '.' is colour 0; the letters stand for the
// colours of kPictureColours; any other colour reads as '?'.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/Surface.h"

namespace kelvo::testing {

inline const std::map<char, uint32_t>& PictureColours() {
  static const std::map<char, uint32_t> colours = {
      {'.', 0x000000}, {'R', 0x0000FF}, {'G', 0x00FF00}, {'B', 0xFF0000},
      {'W', 0xFFFFFF}, {'K', 0xFF00FF}, {'Y', 0x00FFFF}, {'a', 0x101010},
      {'b', 0x202020}, {'c', 0x303030}, {'d', 0x404040}, {'e', 0x505050},
      {'f', 0x606060}, {'g', 0x707070}, {'h', 0x808080}, {'i', 0x909090}};
  return colours;
}

inline TSurface SurfaceOf(const std::vector<std::string>& rows) {
  TSurface s(rows.empty() ? 0 : static_cast<int32_t>(rows[0].size()),
             static_cast<int32_t>(rows.size()));
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      s.SetPixel(static_cast<int32_t>(x), static_cast<int32_t>(y), PictureColours().at(rows[y][x]));
  return s;
}

inline std::vector<std::string> PictureOf(const TSurface& s) {
  std::map<uint32_t, char> names;
  for (const auto& [c, colour] : PictureColours()) names[colour] = c;
  std::vector<std::string> rows;
  for (int32_t y = 0; y < s.Height(); ++y) {
    std::string row;
    for (int32_t x = 0; x < s.Width(); ++x) {
      auto it = names.find(s.Pixel(x, y));
      row.push_back(it == names.end() ? '?' : it->second);
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace kelvo::testing
