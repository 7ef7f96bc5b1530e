#pragma once
// Image files to surfaces, and surfaces to PNG and bitmap files. A file whose extension,
// upper-cased, is ".PNG" is decoded as PNG; any other as a Windows bitmap (every bit depth,
// palettes, RLE, and 16- and 32-bit pixels laid out by any valid colour masks, whole bytes or
// not).
// An image whose header claims a size larger than a surface may have is refused before
// anything is decoded. Decoding needs no display.
#include <memory>
#include <string>
#include <string_view>

#include "platform/Errors.h"
#include "platform/Surface.h"

namespace kelvo {

// A file that cannot be read or decoded; the message is the decoder's (Shift-JIS).
class EImageError : public EKelvoError {
 public:
  using EKelvoError::EKelvoError;
};

// Whether the path names a PNG file (by extension).
bool IsPngPath(std::string_view path);

// The largest image file read: a bitmap of the largest surface at 32 bits a pixel, with room
// for its headers and palette. A larger file could only be refused after decoding.
inline constexpr size_t kMaxImageFileBytes =
    static_cast<size_t>(TSurface::kMaxPixels) * 4 + (size_t{1} << 20);

// The image file at the system path as a surface of colours (alpha dropped). A file larger
// than kMaxImageFileBytes, or one that is not a regular file, is refused unread (the message
// does not repeat the path: callers name the file).
std::unique_ptr<TSurface> LoadImageFile(std::string_view path);
// The image in `bytes`, decoded as PNG or as a bitmap.
std::unique_ptr<TSurface> DecodeImage(std::string_view bytes, bool png);

// Writes the rectangle (0, 0)-(width, height) of the surface, clipped to it, as an RGB PNG
// file at the host path (UTF-8). Raises EImageError when it cannot be written completely (a
// full disk included).
void WritePngFile(const TSurface& surface, int32_t width, int32_t height,
                  const std::string& hostPath);
// The same as a 24-bit Windows bitmap.
void WriteBmpFile(const TSurface& surface, int32_t width, int32_t height,
                  const std::string& hostPath);

}  // namespace kelvo
