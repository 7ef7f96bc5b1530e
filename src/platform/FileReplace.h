#pragma once
// Replacing a file's contents so that the old contents are never lost: the new contents go to
// a temporary file beside it, which is flushed to disk and then renamed over the file in one
// step. A failure at any point leaves the file as it was and removes the temporary file.
#include <sys/types.h>

#include <string>
#include <string_view>

namespace kelvo {

// The system calls a replacement makes, as one object so that tests can make any of them
// fail. The default passes each to the system.
class TFileOps {
 public:
  virtual ~TFileOps() = default;
  virtual int Open(const char* path, int flags, mode_t mode);
  virtual ssize_t Write(int fd, const void* data, size_t size);
  virtual int Sync(int fd);
  virtual int Close(int fd);
  virtual int Rename(const char* from, const char* to);

  static TFileOps& System();
};

// Writes `bytes` to a new file at `tempPath` (a system path that must not exist yet), flushes
// it, renames it over `path` and flushes the directory. Answers "" on success, otherwise what
// failed (the system's error text); then `path` is unchanged and `tempPath` is gone. A `path`
// that is a symbolic link, a pipe or a device is refused before anything is written.
std::string ReplaceFileContents(std::string_view path, std::string_view tempPath,
                                std::string_view bytes, TFileOps& ops = TFileOps::System());

}  // namespace kelvo
