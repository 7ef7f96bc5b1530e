#include "cli/SourceFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kelvo::cli {

bool ReadSourceFile(const char* path, std::string& out) {
  std::FILE* f = std::fopen(path, "rb");
  if (f == nullptr) return false;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) out.append(buffer, n);
  const bool ok = std::ferror(f) == 0;
  const int error = errno;
  std::fclose(f);
  errno = error;
  return ok;
}

void ReportUnreadable(const char* command, const char* path) {
  std::fprintf(stderr, "kelvo %s: cannot read %s: %s\n", command, path, std::strerror(errno));
}

}  // namespace kelvo::cli
