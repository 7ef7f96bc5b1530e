#pragma once
// The file streams of FileReader, FileWriter, ResourceReader and ResourceWriter: a file read
// or written through a buffer of 4096 bytes. Scripts hold them as host values; the host
// registry owns them until the script closes them (or the system ends, which closes them).
//
// Only regular files are opened, and never through a symbolic link in the last component:
// a script cannot make the player wait on a pipe or write through a link.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "vm/HostObject.h"

namespace kelvo {

inline constexpr size_t kStreamBufferSize = 4096;

class TBufferedInputStream : public THostObject {
 public:
  static constexpr THostKind kHostKind = THostKind::InputStream;
  // nullptr when the file is missing or cannot be opened for reading.
  static std::unique_ptr<TBufferedInputStream> Open(THostRegistry& hosts, std::string_view path);
  ~TBufferedInputStream() override;
  std::string HostClassName() const override { return "TBufferedInputStream"; }

  // The next byte (0 to 255), or -1 at the end. A read error raises EScriptError.
  int Read();
  // Starts reading again from the beginning of the file.
  void Rewind();
  const std::string& Path() const { return path_; }

 private:
  TBufferedInputStream(THostRegistry& hosts, int fd, std::string path)
      : THostObject(hosts, kHostKind), fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
  std::array<unsigned char, kStreamBufferSize> buffer_{};
  size_t position_ = 0;   // the next byte of the buffer
  size_t available_ = 0;  // bytes of the buffer not read yet
  bool atEnd_ = false;
};

class TBufferedOutputStream : public THostObject {
 public:
  static constexpr THostKind kHostKind = THostKind::OutputStream;
  // Creates the file or empties it; nullptr when it cannot be opened for writing.
  static std::unique_ptr<TBufferedOutputStream> Create(THostRegistry& hosts, std::string_view path);
  // Flushes what is left; errors can no longer be reported here.
  ~TBufferedOutputStream() override;
  std::string HostClassName() const override { return "TBufferedOutputStream"; }

  // Writing flushes the buffer first when it is full. Write errors raise EScriptError.
  void Write(unsigned char byte);
  void Write(std::string_view bytes);
  void Flush();
  // Flushes and closes the file; raises when the last bytes could not be written.
  void Close();
  const std::string& Path() const { return path_; }

 private:
  TBufferedOutputStream(THostRegistry& hosts, int fd, std::string path)
      : THostObject(hosts, kHostKind), fd_(fd), path_(std::move(path)) {}
  int fd_;
  std::string path_;
  std::array<unsigned char, kStreamBufferSize> buffer_{};
  size_t fill_ = 0;
};

}  // namespace kelvo
