#include "platform/FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/Files.h"

namespace kelvo {

int TFileOps::Open(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
ssize_t TFileOps::Write(int fd, const void* data, size_t size) { return ::write(fd, data, size); }
int TFileOps::Sync(int fd) { return ::fsync(fd); }
int TFileOps::Close(int fd) { return ::close(fd); }
int TFileOps::Rename(const char* from, const char* to) { return ::rename(from, to); }

TFileOps& TFileOps::System() {
  static TFileOps ops;
  return ops;
}

namespace {

std::string Failure(const char* step) { return std::string(step) + ": " + std::strerror(errno); }

// The directory part of a host path ("." for a bare name).
std::string HostDirOf(const std::string& posix) {
  const size_t slash = posix.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : posix.substr(0, slash);
}

}  // namespace

std::string ReplaceFileContents(std::string_view path, std::string_view tempPath,
                                std::string_view bytes, TFileOps& ops) {
  const std::string target = ToPosixPath(path);
  const std::string temp = ToPosixPath(tempPath);
  if (target.empty() || temp.empty()) return "no such path";
  // Only a regular file is replaced: a symbolic link would be replaced by a file of its own
  // instead of changing what it points to, and a pipe or a device is no file to keep.
  struct stat st;
  const bool exists = ::lstat(target.c_str(), &st) == 0;
  if (exists && S_ISLNK(st.st_mode)) return "a symbolic link is not replaced";
  if (exists && !S_ISREG(st.st_mode)) return "not a regular file";
  // The new file keeps the permissions of the one it replaces.
  const mode_t mode = exists ? (st.st_mode & 07777) : 0666;
  // O_EXCL: a file of that name that is not ours is never written or removed.
  const int fd = ops.Open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return Failure("create");
  std::string failure;
  for (size_t done = 0; done < bytes.size() && failure.empty();) {
    const ssize_t wrote = ops.Write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (wrote == 0) errno = ENOSPC;
      failure = Failure("write");
    } else {
      done += static_cast<size_t>(wrote);
    }
  }
  if (failure.empty() && ops.Sync(fd) != 0) failure = Failure("flush");
  if (ops.Close(fd) != 0 && failure.empty()) failure = Failure("close");
  if (failure.empty() && ops.Rename(temp.c_str(), target.c_str()) != 0) failure = Failure("rename");
  if (!failure.empty()) {
    ::unlink(temp.c_str());
    return failure;
  }
  // The rename itself reaches the disk with the directory.
  const int dir = ::open(HostDirOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

}  // namespace kelvo
