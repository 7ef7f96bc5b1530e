#include "platform/ImageFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/Files.h"
#include "platform/ImageCodec.h"
#include "platform/Paths.h"
#include "platform/ShiftJis.h"

namespace kelvo {

namespace {

uint32_t ReadLE32(std::string_view b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
         static_cast<uint8_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}
uint32_t ReadLE16(std::string_view b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8;
}
uint32_t ReadBE32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24 |
         static_cast<uint8_t>(b[at + 1]) << 16 | static_cast<uint8_t>(b[at + 2]) << 8 |
         static_cast<uint8_t>(b[at + 3]);
}

// The size the header claims, when the header can be read; the decoder judges the rest.
void CheckClaimedSize(std::string_view bytes, bool png) {
  int64_t w = 0, h = 0;
  if (png) {
    if (bytes.size() < 24) return;
    w = ReadBE32(bytes, 16);
    h = ReadBE32(bytes, 20);
  } else {
    if (bytes.size() < 26 || bytes[0] != 'B' || bytes[1] != 'M') return;
    if (ReadLE32(bytes, 14) == 12) {  // the old OS/2 header: 16-bit sizes
      w = ReadLE16(bytes, 18);
      h = ReadLE16(bytes, 20);
    } else {
      w = static_cast<int32_t>(ReadLE32(bytes, 18));
      h = static_cast<int32_t>(ReadLE32(bytes, 22));
    }
  }
  w = std::llabs(w);
  h = std::llabs(h);
  if (!TSurface::SizeAllowed(w, h))
    throw EImageError("image too large: " + std::to_string(w) + " x " + std::to_string(h));
}

// One colour channel of a bitmap with colour masks: where its bits are and how many.
struct TMaskChannel {
  uint32_t Mask = 0;
  int Shift = 0;
  uint64_t Max = 0;  // the largest value the channel holds; 0 for an empty mask

  explicit TMaskChannel(uint32_t mask) : Mask(mask) {
    if (mask == 0) return;
    while (((mask >> Shift) & 1) == 0) ++Shift;
    Max = mask >> Shift;
  }
  // A mask is one run of set bits (or none).
  bool Valid() const { return (Max & (Max + 1)) == 0; }
  // The channel of a pixel on the scale 0..255, rounded.
  uint32_t Of(uint32_t pixel) const {
    if (Max == 0) return 0;
    return static_cast<uint32_t>((((pixel & Mask) >> Shift) * 255 + Max / 2) / Max);
  }
};

constexpr uint32_t kBitFields = 3;       // BI_BITFIELDS
constexpr uint32_t kAlphaBitFields = 6;  // BI_ALPHABITFIELDS

// A 16- or 32-bit bitmap whose pixels are laid out by colour masks, decoded here for any valid
// mask (the library takes only masks of whole bytes). nullptr for every other bitmap.
std::unique_ptr<TSurface> DecodeMaskedBitmap(std::string_view b) {
  constexpr size_t kMasksAt = 54;  // after the 40-byte header, or inside a longer one
  if (b.size() < kMasksAt + 12 || b[0] != 'B' || b[1] != 'M' || ReadLE32(b, 14) < 40)
    return nullptr;
  const uint32_t compression = ReadLE32(b, 30);
  const uint32_t bits = ReadLE16(b, 28);
  if ((compression != kBitFields && compression != kAlphaBitFields) || (bits != 16 && bits != 32))
    return nullptr;
  const int64_t width = static_cast<int32_t>(ReadLE32(b, 18));
  const int64_t height = static_cast<int32_t>(ReadLE32(b, 22));
  if (width <= 0 || height == 0) throw EImageError("bitmap without pixels");
  const TMaskChannel red(ReadLE32(b, kMasksAt)), green(ReadLE32(b, kMasksAt + 4)),
      blue(ReadLE32(b, kMasksAt + 8));
  const uint64_t pixelBits = bits == 32 ? 0xFFFFFFFFu : 0xFFFFu;
  for (const TMaskChannel* c : {&red, &green, &blue})
    if (!c->Valid() || (c->Mask & ~pixelBits) != 0) throw EImageError("invalid colour mask");
  const int64_t rows = std::llabs(height);
  const int64_t stride = (width * bits + 31) / 32 * 4;
  const uint64_t start = ReadLE32(b, 10);
  if (start > b.size() || static_cast<uint64_t>(stride) * rows > b.size() - start)
    throw EImageError("bitmap data cut short");
  auto surface =
      std::make_unique<TSurface>(static_cast<int32_t>(width), static_cast<int32_t>(rows));
  for (int64_t row = 0; row < rows; ++row) {
    // Rows run bottom-up unless the height is negative.
    const int64_t y = height > 0 ? rows - 1 - row : row;
    const size_t at = static_cast<size_t>(start + static_cast<uint64_t>(row * stride));
    uint32_t* dst = surface->Row(static_cast<int32_t>(y));
    for (int64_t x = 0; x < width; ++x) {
      const uint32_t pixel = bits == 32 ? ReadLE32(b, at + static_cast<size_t>(x) * 4)
                                        : ReadLE16(b, at + static_cast<size_t>(x) * 2);
      dst[x] = red.Of(pixel) | green.Of(pixel) << 8 | blue.Of(pixel) << 16;
    }
  }
  return surface;
}

}  // namespace

bool IsPngPath(std::string_view path) {
  std::string ext = ExtractFileExt(path);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".PNG";
}

std::unique_ptr<TSurface> LoadImageFile(std::string_view path) {
  TReadProblem problem = TReadProblem::None;
  const std::optional<std::string> bytes = ReadFileBytes(path, kMaxImageFileBytes, &problem);
  if (!bytes) throw EImageError(ReadProblemText(problem, kMaxImageFileBytes) + ", not read");
  return DecodeImage(*bytes, IsPngPath(path));
}

std::unique_ptr<TSurface> DecodeImage(std::string_view bytes, bool png) {
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) throw EImageError("image file too large");
  CheckClaimedSize(bytes, png);
  if (!png) {
    try {
      if (std::unique_ptr<TSurface> masked = DecodeMaskedBitmap(bytes)) return masked;
    } catch (const ESurfaceTooLarge& e) {
      throw EImageError(e.what());
    }
  } else if (!bytes.starts_with("\x89PNG\r\n\x1a\n")) {
    // Told here, before the PNG library writes its own complaint to the terminal.
    throw EImageError("not a PNG file");
  }
  return CodecDecode(bytes, png);
}

namespace {

// Writes the whole file at the host path, checking every step: a full disk is an error, not
// an empty file.
void WriteHostFile(const std::string& hostPath, const std::string& bytes) {
  std::FILE* f = std::fopen(hostPath.c_str(), "wb");
  if (!f) throw EImageError(hostPath + ": " + std::strerror(errno));
  errno = 0;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  const bool flushed = std::fflush(f) == 0;
  const int error = errno;
  const bool closed = std::fclose(f) == 0;
  if (!written || !flushed || !closed)
    throw EImageError(hostPath + ": " +
                      std::strerror(error != 0   ? error
                                    : errno != 0 ? errno
                                                 : EIO));
}

}  // namespace

void WritePngFile(const TSurface& surface, int32_t width, int32_t height,
                  const std::string& hostPath) {
  width = std::clamp(width, 0, surface.Width());
  height = std::clamp(height, 0, surface.Height());
  if (width == 0 || height == 0) throw EImageError("empty frame: nothing to write");
  // Encoded in memory, then written: the encoder does not tell a write that failed.
  std::string png;
  try {
    png = CodecEncodePng(surface, width, height);
  } catch (const EImageError& e) {
    throw EImageError(hostPath + ": " + e.what());
  }
  WriteHostFile(hostPath, png);
}

void WriteBmpFile(const TSurface& surface, int32_t width, int32_t height,
                  const std::string& hostPath) {
  width = std::clamp(width, 0, surface.Width());
  height = std::clamp(height, 0, surface.Height());
  if (width == 0 || height == 0) throw EImageError("empty frame: nothing to write");
  // The file header, the 40-byte info header, then the rows bottom up, each blue, green, red
  // and padded to four bytes.
  const uint32_t rowBytes = (static_cast<uint32_t>(width) * 3 + 3) & ~3u;
  const uint32_t pixelBytes = rowBytes * static_cast<uint32_t>(height);
  std::string bmp;
  auto le = [&bmp](uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) bmp += static_cast<char>((v >> (8 * k)) & 0xFF);
  };
  bmp += "BM";
  le(14 + 40 + pixelBytes, 4);
  le(0, 4);
  le(14 + 40, 4);
  le(40, 4);
  le(static_cast<uint32_t>(width), 4);
  le(static_cast<uint32_t>(height), 4);
  le(1, 2);   // planes
  le(24, 2);  // bits per pixel
  le(0, 4);   // no compression
  le(pixelBytes, 4);
  le(2835, 4);  // 72 dots per inch
  le(2835, 4);
  le(0, 4);
  le(0, 4);
  for (int32_t y = height - 1; y >= 0; --y) {
    const uint32_t* src = surface.Row(y);
    for (int32_t x = 0; x < width; ++x) {
      bmp += static_cast<char>((src[x] >> 16) & 0xFF);
      bmp += static_cast<char>((src[x] >> 8) & 0xFF);
      bmp += static_cast<char>(src[x] & 0xFF);
    }
    bmp.append(rowBytes - static_cast<uint32_t>(width) * 3, '\0');
  }
  std::ofstream out(hostPath, std::ios::binary);
  out.write(bmp.data(), static_cast<std::streamsize>(bmp.size()));
  if (!out.flush()) throw EImageError(hostPath + ": cannot be written");
}

}  // namespace kelvo
