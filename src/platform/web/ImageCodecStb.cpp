// The picture library of the web player: stb_image decodes, stb_image_write encodes. stb_image
// takes PNG and the common bitmaps (1 to 32 bits a pixel, uncompressed); a compressed (RLE)
// bitmap is refused with its message.
#include "platform/ImageCodec.h"

#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <vector>

#include "platform/ImageFile.h"

namespace kelvo {

std::unique_ptr<TSurface> CodecDecode(std::string_view bytes, bool png) {
  int w = 0, h = 0, channels = 0;
  stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          static_cast<int>(bytes.size()), &w, &h, &channels, 4);
  if (!pixels) throw EImageError(stbi_failure_reason() ? stbi_failure_reason() : "cannot decode");
  std::unique_ptr<TSurface> surface;
  try {
    surface = std::make_unique<TSurface>(w, h);
  } catch (const ESurfaceTooLarge& e) {
    stbi_image_free(pixels);
    throw EImageError(e.what());
  }
  // Red, green, blue, alpha bytes: red in the low byte is the system's colour layout.
  for (int y = 0; y < h; ++y) {
    const stbi_uc* src = pixels + static_cast<size_t>(y) * static_cast<size_t>(w) * 4;
    uint32_t* dst = surface->Row(y);
    for (int x = 0; x < w; ++x)
      dst[x] = src[x * 4] | uint32_t{src[x * 4 + 1]} << 8 | uint32_t{src[x * 4 + 2]} << 16;
  }
  stbi_image_free(pixels);
  return surface;
}

std::string CodecEncodePng(const TSurface& surface, int32_t width, int32_t height) {
  std::vector<unsigned char> rgb(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  for (int32_t y = 0; y < height; ++y) {
    const uint32_t* src = surface.Row(y);
    unsigned char* row = rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 3;
    for (int32_t x = 0; x < width; ++x) {
      row[x * 3] = src[x] & 0xFF;
      row[x * 3 + 1] = (src[x] >> 8) & 0xFF;
      row[x * 3 + 2] = (src[x] >> 16) & 0xFF;
    }
  }
  std::string png;
  auto append = [](void* context, void* data, int size) {
    static_cast<std::string*>(context)->append(static_cast<const char*>(data),
                                               static_cast<size_t>(size));
  };
  if (!stbi_write_png_to_func(append, &png, width, height, 3, rgb.data(), width * 3))
    throw EImageError("cannot encode the picture");
  return png;
}

}  // namespace kelvo
