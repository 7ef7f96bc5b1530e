#pragma once
// Writing the sound subsystem's samples (unsigned 8-bit, mono, 44100 per second) as a PCM WAV
// file as they are rendered (`kelvo render`, `--wav`).
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace kelvo {

// The 44-byte RIFF header of a PCM 8-bit mono 44100 Hz file with `samples` samples.
std::string WavHeader(uint32_t samples);

// A WAV file written while samples come in; the sizes in its header are made right at each
// Flush and at Close, so the file is a valid WAV whenever it is flushed. The first write that
// fails (a full disk) is remembered: nothing more is written, and Error tells what failed.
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
  // Flushes and closes; false when anything written was lost (Error says why).
  bool Close();
  bool IsOpen() const { return file_ != nullptr; }
  uint32_t Samples() const { return samples_; }
  // The system's text for the first failed write, or "" while every write succeeded.
  const std::string& Error() const { return error_; }

 private:
  void NoteFailure();

  std::FILE* file_ = nullptr;
  uint32_t samples_ = 0;
  std::string error_;
};

}  // namespace kelvo
