#include "sound/WavLoader.h"

#include <cstring>
#include <optional>
#include <string>

#include "platform/Files.h"

namespace kelvo {

namespace {

// The first start position p in 0 .. size - 9 where the tag's bytes are, or -1.
int64_t FindTag(const uint8_t* bytes, size_t size, std::string_view tag) {
  if (size < 9) return -1;
  for (size_t p = 0; p + 9 <= size; ++p)
    if (p + tag.size() <= size && std::memcmp(bytes + p, tag.data(), tag.size()) == 0)
      return static_cast<int64_t>(p);
  return -1;
}

// Little-endian reads from the byte block; bytes past its end read as 0.
uint32_t ReadLe(const uint8_t* bytes, size_t size, size_t at, int width) {
  uint32_t v = 0;
  for (int i = 0; i < width; ++i)
    if (at + i < size) v |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
  return v;
}

}  // namespace

std::unique_ptr<TWavLoader> TWavLoader::LoadWav(std::string_view path) {
  if (path.empty()) return std::make_unique<TWavLoader>();
  bool tooLarge = false;
  std::optional<std::string> bytes = ReadFileBytes(path, kMaxWavFileBytes, &tooLarge);
  if (!bytes) {
    auto loader = std::make_unique<TWavLoader>();
    loader->OpenFailed = true;
    loader->TooLarge = tooLarge;
    return loader;
  }
  return FromBytes(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
}

std::unique_ptr<TWavLoader> TWavLoader::FromBytes(const uint8_t* bytes, size_t size) {
  auto w = std::make_unique<TWavLoader>();
  const int64_t fmt = FindTag(bytes, size, "WAVEfmt ");
  if (fmt >= 0) {
    const size_t f = static_cast<size_t>(fmt) + 8;
    w->ChunkSize = ReadLe(bytes, size, f, 4);
    w->FormatTag = static_cast<uint16_t>(ReadLe(bytes, size, f + 4, 2));
    w->Channels = static_cast<uint16_t>(ReadLe(bytes, size, f + 6, 2));
    w->SamplesPerSec = ReadLe(bytes, size, f + 8, 4);
    w->AvgBytesPerSec = ReadLe(bytes, size, f + 12, 4);
    w->BlockAlign = static_cast<uint16_t>(ReadLe(bytes, size, f + 16, 2));
    w->BitsPerSample = static_cast<uint16_t>(ReadLe(bytes, size, f + 18, 2));
  } else {
    w->NoFormat = true;
  }
  const int64_t data = FindTag(bytes, size, "data");
  if (data < 0) {
    w->NoData = true;
    return w;
  }
  // The samples run from 8 bytes after the tag to the end of the file; the chunk's own size
  // field is not used. FindTag leaves at least one byte after the tag and its size.
  const size_t start = static_cast<size_t>(data) + 8;
  const size_t count = size - start;
  // A block alignment of 0 (no format block) and rates of 0 or above 44100 give no samples.
  if (w->BlockAlign == 0 || w->SamplesPerSec == 0) return w;
  const int64_t frames = static_cast<int64_t>(count / w->BlockAlign);
  const int64_t factor = 44100 / static_cast<int64_t>(w->SamplesPerSec);
  int64_t len = frames * factor;
  if (len > kMaxSamples) len = kMaxSamples;
  w->Len = static_cast<int32_t>(len);
  w->Data.resize(static_cast<size_t>(len));
  const bool eightBit = w->BitsPerSample == 8;
  for (int64_t i = 0; i < len; ++i) {
    const size_t at = start + static_cast<size_t>(i / factor) * w->BlockAlign;
    int32_t s;
    if (eightBit)
      s = (static_cast<int32_t>(ReadLe(bytes, size, at, 1)) - 128) * 256;
    else
      s = static_cast<int16_t>(ReadLe(bytes, size, at, 2));
    w->Data[static_cast<size_t>(i)] = static_cast<uint8_t>(s / 256 + 128);
  }
  return w;
}

std::unique_ptr<TWavLoader> TWavLoader::PadToPow2(const TWavLoader& src) {
  auto w = std::make_unique<TWavLoader>();
  int64_t n = 1;
  int32_t bits = 0;
  while (n < src.Len) {
    n *= 2;
    ++bits;
  }
  w->Bits = bits;
  w->Len = static_cast<int32_t>(n);
  w->Data.assign(static_cast<size_t>(n), uint8_t{128});
  for (int32_t i = 0; i + 1 < src.Len; ++i)
    w->Data[static_cast<size_t>(i)] = src.Data[static_cast<size_t>(i)];
  return w;
}

}  // namespace kelvo
