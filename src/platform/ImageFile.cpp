#include "platform/ImageFile.h"

#include "platform/SdlLibrary.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/ShiftJis.h"

namespace kelvo {

namespace {

uint32_t ReadLE32(std::string_view b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
         static_cast<uint8_t>(b[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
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

std::string DecoderError() { return Utf8ToSjis(Sdl().GetError()); }

// The picture libraries, opened with the first picture; without them a picture is an image
// error like any other.
struct TCodecs {
  const TSdlFunctions& Sdl;
  const TSdlImageFunctions& Image;
};
TCodecs Codecs() {
  try {
    return {Sdl(), SdlImage()};
  } catch (const ESdlLibraryMissing& e) {
    throw EImageError(e.what());
  }
}

}  // namespace

bool IsPngPath(std::string_view path) {
  std::string ext = ExtractFileExt(path);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".PNG";
}

std::unique_ptr<TSurface> LoadImageFile(std::string_view path) {
  bool tooLarge = false;
  const std::optional<std::string> bytes = ReadFileBytes(path, kMaxImageFileBytes, &tooLarge);
  if (!bytes && tooLarge)
    throw EImageError(std::string(path) + ": larger than " + SizeLimitText(kMaxImageFileBytes) +
                      ", not read");
  if (!bytes) throw EImageError(std::string(path) + ": cannot be read");
  return DecodeImage(*bytes, IsPngPath(path));
}

std::unique_ptr<TSurface> DecodeImage(std::string_view bytes, bool png) {
  if (bytes.size() > static_cast<size_t>(INT32_MAX)) throw EImageError("image file too large");
  CheckClaimedSize(bytes, png);
  const TCodecs codecs = Codecs();
  SDL_RWops* rw = codecs.Sdl.RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) throw EImageError(DecoderError());
  SDL_Surface* decoded = png ? codecs.Image.LoadPNG_RW(rw) : codecs.Sdl.LoadBMP_RW(rw, 0);
  codecs.Sdl.RWclose(rw);
  if (!decoded) throw EImageError(DecoderError());
  SDL_Surface* rgba = codecs.Sdl.ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ABGR8888, 0);
  codecs.Sdl.FreeSurface(decoded);
  if (!rgba) throw EImageError(DecoderError());
  std::unique_ptr<TSurface> surface;
  try {
    surface = std::make_unique<TSurface>(rgba->w, rgba->h);
  } catch (const ESurfaceTooLarge& e) {
    codecs.Sdl.FreeSurface(rgba);
    throw EImageError(e.what());
  }
  // ABGR8888 holds red in the low byte: the system's colour layout; the alpha byte goes.
  for (int y = 0; y < rgba->h; ++y) {
    const auto* src = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgba->pixels) +
                                                        static_cast<size_t>(y) * rgba->pitch);
    uint32_t* dst = surface->Row(y);
    for (int x = 0; x < rgba->w; ++x) dst[x] = src[x] & 0x00FFFFFFu;
  }
  codecs.Sdl.FreeSurface(rgba);
  return surface;
}

void WritePngFile(const TSurface& surface, int32_t width, int32_t height,
                  const std::string& hostPath) {
  const TCodecs codecs = Codecs();
  width = std::clamp(width, 0, surface.Width());
  height = std::clamp(height, 0, surface.Height());
  if (width == 0 || height == 0) throw EImageError("empty frame: nothing to write");
  SDL_Surface* rgb = codecs.Sdl.CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24);
  if (!rgb) throw EImageError(DecoderError());
  for (int y = 0; y < height; ++y) {
    auto* row = static_cast<uint8_t*>(rgb->pixels) + static_cast<size_t>(y) * rgb->pitch;
    const uint32_t* src = surface.Row(y);
    for (int x = 0; x < width; ++x) {
      row[x * 3] = src[x] & 0xFF;
      row[x * 3 + 1] = (src[x] >> 8) & 0xFF;
      row[x * 3 + 2] = (src[x] >> 16) & 0xFF;
    }
  }
  const int result = codecs.Image.SavePNG(rgb, hostPath.c_str());
  codecs.Sdl.FreeSurface(rgb);
  if (result != 0) throw EImageError(hostPath + ": " + DecoderError());
}

}  // namespace kelvo
