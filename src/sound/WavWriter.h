#pragma once
// Writing the sound subsystem's samples (unsigned 8-bit, mono, 44100 per second) as a PCM WAV
// file: whole (`kelvo render`) or as they are rendered (`--wav`).
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace kelvo {

// The 44-byte RIFF header of a PCM 8-bit mono 44100 Hz file with `samples` samples.
std::string WavHeader(uint32_t samples);
// The whole file.
std::string EncodeWav(const uint8_t* samples, size_t count);

// A WAV file written while samples come in; the sizes in its header are made right at each
// Flush and at Close, so the file is a valid WAV whenever it is flushed.
class TWavFileWriter {
 public:
  TWavFileWriter() = default;
  ~TWavFileWriter() { Close(); }
  TWavFileWriter(const TWavFileWriter&) = delete;
  TWavFileWriter& operator=(const TWavFileWriter&) = delete;

  // Creates or replaces the file (a system path); false when it cannot be created.
  bool Open(std::string_view path);
  void Append(const uint8_t* samples, size_t count);
  void Flush();
  void Close();
  bool IsOpen() const { return file_ != nullptr; }
  uint32_t Samples() const { return samples_; }

 private:
  std::FILE* file_ = nullptr;
  uint32_t samples_ = 0;
};

}  // namespace kelvo
