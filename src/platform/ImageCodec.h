#pragma once
// The picture library behind platform/ImageFile.h, chosen when the program is built: SDL2_image
// in the native player (ImageCodecSdl.cpp), the stb headers in the web player
// (web/ImageCodecStb.cpp). ImageFile.cpp does everything else: size checks, the bitmaps with
// colour masks, writing files.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Surface.h"

namespace kelvo {

// Decodes a PNG file (png) or a Windows bitmap; raises EImageError with the library's message.
std::unique_ptr<TSurface> CodecDecode(std::string_view bytes, bool png);
// The top-left width x height (within the surface, not empty) as the bytes of an RGB PNG
// file; raises EImageError with the library's message.
std::string CodecEncodePng(const TSurface& surface, int32_t width, int32_t height);

}  // namespace kelvo
