#include "platform/ImageCodec.h"

#include "platform/SdlLibrary.h"

#include "platform/ImageFile.h"
#include "platform/ShiftJis.h"

namespace kelvo {
namespace {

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

// An SDL stream that appends what is written to a string. It lives on the caller's stack and
// is never closed through SDL.
SDL_RWops StringWriter(std::string& out) {
  SDL_RWops rw{};
  rw.type = SDL_RWOPS_UNKNOWN;
  rw.hidden.unknown.data1 = &out;
  rw.size = [](SDL_RWops* self) -> Sint64 {
    return static_cast<Sint64>(static_cast<std::string*>(self->hidden.unknown.data1)->size());
  };
  rw.seek = [](SDL_RWops*, Sint64, int) -> Sint64 { return -1; };
  rw.read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
  rw.write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
    static_cast<std::string*>(self->hidden.unknown.data1)
        ->append(static_cast<const char*>(data), size * count);
    return count;
  };
  rw.close = [](SDL_RWops*) -> int { return 0; };
  return rw;
}

}  // namespace

std::unique_ptr<TSurface> CodecDecode(std::string_view bytes, bool png) {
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
    // A picture too large is an image the player cannot load, like one it cannot decode.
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

std::string CodecEncodePng(const TSurface& surface, int32_t width, int32_t height) {
  const TCodecs codecs = Codecs();
  SDL_Surface* rgb =
      codecs.Sdl.CreateRGBSurfaceWithFormat(0, width, height, 24, SDL_PIXELFORMAT_RGB24);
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
  std::string png;
  SDL_RWops out = StringWriter(png);
  const int result = codecs.Image.SavePNG_RW(rgb, &out, 0);
  codecs.Sdl.FreeSurface(rgb);
  if (result != 0) throw EImageError(DecoderError());
  return png;
}

}  // namespace kelvo
