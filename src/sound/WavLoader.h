#pragma once
// TWavLoader: reads a WAV file and converts it to the sample format of the sound
// subsystem (unsigned 8-bit, mono, 44100 per second) by taking the first channel and repeating
// each frame 44100 div rate times. The file is taken as arbitrary bytes: truncated files,
// absurd sizes and random bytes give flags or fewer samples, never a read out of bounds.
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace kelvo {

class TWavLoader {
 public:
  // A converted sound never holds more samples than this (2^26, about 25 minutes); files that
  // would convert to more (a rate of 1 Hz, say) are cut there.
  static constexpr int64_t kMaxSamples = int64_t{1} << 26;
  // The largest WAV file read: the longest sound kept, at 16 bits and two channels.
  static constexpr size_t kMaxWavFileBytes = static_cast<size_t>(kMaxSamples) * 4;

  // Always answers a loader; an empty path gives one without flags and without samples.
  static std::unique_ptr<TWavLoader> LoadWav(std::string_view path);
  // The conversion of the bytes of a WAV file (what LoadWav does once the file is read).
  static std::unique_ptr<TWavLoader> FromBytes(const uint8_t* bytes, size_t size);
  // A copy padded with silence to a power-of-two length, with Bits its base-2 logarithm; the
  // source's last sample becomes silence too.
  static std::unique_ptr<TWavLoader> PadToPow2(const TWavLoader& src);

  bool HasError() const { return OpenFailed || NoFormat || NoData; }

  // The format block as the file stores it (zero where the file has none).
  uint32_t ChunkSize = 0;
  uint16_t FormatTag = 0;
  uint16_t Channels = 0;
  uint32_t SamplesPerSec = 0;
  uint32_t AvgBytesPerSec = 0;
  uint16_t BlockAlign = 0;
  uint16_t BitsPerSample = 0;

  std::vector<uint8_t> Data;  // the converted samples
  int32_t Len = 0;            // their count
  int32_t Bits = 0;           // PadToPow2: log2(Len)

  bool OpenFailed = false;
  bool TooLarge = false;  // OpenFailed because the file holds more than kMaxWavFileBytes
  bool NoFormat = false;
  bool NoData = false;
};

}  // namespace kelvo
