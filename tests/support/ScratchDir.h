#pragma once
// A fresh temporary directory for one test, known both as a host path and as a system path
// (the Windows-style path the system works with), removed again at the end.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Files.h"

namespace kelvo::testing {

class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/kelvo-test-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    host = pattern;
    system = FromPosixPath(host);
  }
  ~ScratchDir() { std::filesystem::remove_all(host); }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  // Writes a file below the directory (creating directories); answers its system path. The
  // relative path may use backslashes, as system paths do.
  std::string Write(std::string relative, const std::string& content) const {
    for (char& c : relative)
      if (c == '\\') c = '/';
    std::filesystem::path p = std::filesystem::path(host) / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    return FromPosixPath(p.string());
  }
  std::string HostPath(const std::string& relative) const { return host + "/" + relative; }

  std::string host;
  std::string system;
};

// For fixtures whose base needs the directory before it is built: list this base first.
struct WithScratchDir {
  ScratchDir scratch;
};

}  // namespace kelvo::testing
