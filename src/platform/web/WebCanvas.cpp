#include "platform/web/WebCanvas.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>

// Puts the RGBA pixels on the canvas, resizing it (and its place in the page) when the
// picture's size changed.
// clang-format off
EM_JS(void, kelvo_canvas_put, (const uint32_t* pixels, int width, int height), {
  var canvas = Module.canvas;
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = width;
    canvas.height = height;
  }
  if (Module.kelvoFit) Module.kelvoFit();
  var context = Module.kelvoContext || (Module.kelvoContext = canvas.getContext('2d'));
  var image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4),
                            width, height);
  context.putImageData(image, 0, 0);
  Module.kelvoFrames = (Module.kelvoFrames || 0) + 1;
});
// clang-format on
// clang-format off
EM_JS(void, kelvo_set_title, (const char* utf8), { document.title = UTF8ToString(utf8); });
// clang-format on

namespace kelvo {

void TWebCanvas::Present(const TSurface& picture, int32_t width, int32_t height) {
  width = std::min(width, picture.Width());
  height = std::min(height, picture.Height());
  if (width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
  rgba_.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  // The surface holds red in the low byte, as the canvas's bytes R, G, B, A do in memory; the
  // alpha byte is made opaque.
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* src = picture.Row(y);
    uint32_t* dst = rgba_.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int32_t x = 0; x < width; ++x) dst[x] = src[x] | 0xFF000000u;
  }
  kelvo_canvas_put(rgba_.data(), width, height);
}

void TWebCanvas::SetTitle(const std::string& utf8) { kelvo_set_title(utf8.c_str()); }

void TWebCanvas::ToPicture(double cssX, double cssY, int32_t& x, int32_t& y) const {
  double cssWidth = 0, cssHeight = 0;
  emscripten_get_element_css_size("#canvas", &cssWidth, &cssHeight);
  const double sx = cssWidth > 0 ? width_ / cssWidth : 1;
  const double sy = cssHeight > 0 ? height_ / cssHeight : 1;
  x = static_cast<int32_t>(std::floor(cssX * sx));
  y = static_cast<int32_t>(std::floor(cssY * sy));
}

}  // namespace kelvo
