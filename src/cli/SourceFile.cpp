#include "cli/SourceFile.h"

#include <sys/stat.h>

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
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return Unreadable(command, path, errno);
  struct FileCloser {
    std::FILE* f;
    ~FileCloser() { std::fclose(f); }
  } closer{f};
  // A regular file tells its size; anything else is read until it ends or passes the limit.
  struct stat st;
  if (::fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<unsigned long long>(st.st_size) > kMaxSourceBytes)
    return TooLarge(command, path);
  out.clear();
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    if (n > kMaxSourceBytes - out.size()) return TooLarge(command, path);
    out.append(buffer, n);
  }
  if (std::ferror(f)) return Unreadable(command, path, errno);
  return true;
}

}  // namespace kelvo::cli
