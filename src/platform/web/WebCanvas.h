#pragma once
// The page's canvas: the game's frames shown on it, scaled sharp to the browser window keeping
// their aspect, and the page's title.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Surface.h"

namespace kelvo {

class TWebCanvas {
 public:
  // Shows the top-left width x height of the picture.
  void Present(const TSurface& picture, int32_t width, int32_t height);
  void SetTitle(const std::string& utf8);
  // A position on the canvas element (CSS pixels) in pixels of the picture shown.
  void ToPicture(double cssX, double cssY, int32_t& x, int32_t& y) const;

 private:
  std::vector<uint32_t> rgba_;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

}  // namespace kelvo
