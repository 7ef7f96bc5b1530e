/*
 * Streams rendered 8-bit mono samples into a WAV file. Open writes a header with zero sizes,
 * Append adds samples and counts them, and Flush rewrites the header with the current count before
 * returning to the end. NoteFailure keeps only the first error; after that, Append and Flush do
 * nothing and Close returns false.
 */
#include "sound/WavWriter.h"

#include <cerrno>
#include <cstring>

#include "platform/Files.h"

namespace kelvo {

namespace {

void PutLe(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

std::string WavHeader(uint32_t samples) {
  std::string h;
  h += "RIFF";
  // The RIFF size is the 36 header bytes after this field plus the data, so 1000 samples give
  // 1036.
  PutLe(h, 36 + samples, 4);
  h += "WAVEfmt ";
  PutLe(h, 16, 4);     // format chunk size
  PutLe(h, 1, 2);      // PCM
  PutLe(h, 1, 2);      // mono
  PutLe(h, 44100, 4);  // samples per second
  PutLe(h, 44100, 4);  // bytes per second
  PutLe(h, 1, 2);      // block alignment
  PutLe(h, 8, 2);      // bits per sample
  h += "data";
  PutLe(h, samples, 4);
  return h;
}

bool TWavFileWriter::Open(std::string_view path) {
  Close();
  error_.clear();
  const std::string host = ToPosixPath(path);
  if (host.empty()) return false;
  file_ = std::fopen(host.c_str(), "wb");
  if (file_ == nullptr) return false;
  samples_ = 0;
  const std::string header = WavHeader(0);
  errno = 0;
  // A failed header write still returns true with the file open; the error is reported by Close.
  if (std::fwrite(header.data(), 1, header.size(), file_) != header.size()) NoteFailure();
  return true;
}

void TWavFileWriter::NoteFailure() {
  if (error_.empty()) error_ = errno != 0 ? std::strerror(errno) : "write error";
}

void TWavFileWriter::Append(const uint8_t* samples, size_t count) {
  if (file_ == nullptr || count == 0 || !error_.empty()) return;
  // The data chunk's size field is 32-bit: a file stops growing before it would overflow.
  const uint64_t room = 0xFFFFFFFFu - 36u - samples_;
  // With samples_ at 0xFFFFFFFF - 46, room is 10, so a larger count is cut to 10; once room
  // reaches 0, later appends add nothing.
  if (count > room) count = static_cast<size_t>(room);
  errno = 0;
  if (std::fwrite(samples, 1, count, file_) != count) NoteFailure();
  samples_ += static_cast<uint32_t>(count);
}

void TWavFileWriter::Flush() {
  if (file_ == nullptr || !error_.empty()) return;
  const std::string header = WavHeader(samples_);
  errno = 0;
  // Seeking back to the end lets the next Append continue after the data already written.
  if (std::fseek(file_, 0, SEEK_SET) != 0 ||
      std::fwrite(header.data(), 1, header.size(), file_) != header.size() ||
      std::fseek(file_, 0, SEEK_END) != 0 || std::fflush(file_) != 0)
    NoteFailure();
}

bool TWavFileWriter::Close() {
  if (file_ == nullptr) return error_.empty();
  Flush();
  errno = 0;
  if (std::fclose(file_) != 0) NoteFailure();
  file_ = nullptr;
  return error_.empty();
}

}  // namespace kelvo
