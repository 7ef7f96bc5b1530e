/*
 * Reads a command's source file whole into a string through a POSIX file descriptor. It refuses
 * anything that is not a regular file and anything over kMaxSourceBytes. Every failure prints a
 * "kelvo COMMAND:" message on standard error and yields false.
 */
#include "cli/SourceFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kelvo::cli {

namespace {

bool Unreadable(const char* command, const char* path, int error) {
  std::fprintf(stderr, "kelvo %s: cannot read %s: %s\n", command, path, std::strerror(error));
  return false;
}

bool TooLarge(const char* command, const char* path) {
  std::fprintf(stderr, "kelvo %s: %s is too large: a source file may hold at most %zu MiB\n",
               command, path, kMaxSourceBytes >> 20);
  return false;
}

}  // namespace

bool ReadSourceFile(const char* command, const char* path, std::string& out) {
  TReadProblem problem = TReadProblem::None;
  errno = 0;
  const int fd = OpenRegularFile(path, O_RDONLY, &problem);
  if (fd < 0 && problem == TReadProblem::NotRegularFile) {
    std::fprintf(stderr, "kelvo %s: %s: %s\n", command, path, ReadProblemText(problem).c_str());
    return false;
  }
  // errno was cleared before the open, so a failure that left it at zero is reported as EISDIR.
  if (fd < 0) return Unreadable(command, path, errno != 0 ? errno : EISDIR);
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  out.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return Unreadable(command, path, errno);
    }
    // Comparing n with the room left keeps out.size() + n from overflowing; a file of exactly
    // kMaxSourceBytes is still accepted.
    if (static_cast<size_t>(n) > kMaxSourceBytes - out.size()) return TooLarge(command, path);
    out.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace kelvo::cli
