#include "app/OpenPolicy.h"

#include <algorithm>
#include <filesystem>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "resources/KelvoSystem.h"

namespace kelvo {

namespace {

constexpr std::string_view kDocumentExtensions[] = {".html", ".htm", ".txt", ".md", ".pdf"};

// The real path of a system path (links followed), or empty when it does not exist.
std::filesystem::path RealPath(std::string_view systemPath) {
  std::error_code ec;
  std::filesystem::path real = std::filesystem::canonical(ToPosixPath(systemPath), ec);
  return ec ? std::filesystem::path() : real;
}

}  // namespace

bool IsWebAddress(std::string_view target) {
  const bool scheme = StartsWithNoCase(target, "http://") || StartsWithNoCase(target, "https://");
  if (!scheme) return false;
  for (char c : target)
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
  return true;
}

bool GameMayOpen(std::string_view target, std::string_view gameFolder) {
  if (IsWebAddress(target)) return true;
  if (gameFolder.empty()) return false;
  const std::string extension = LowerCaseSjis(ExtractFileExt(target));
  bool document = false;
  for (std::string_view e : kDocumentExtensions) document |= extension == e;
  if (!document) return false;
  // The document itself, links followed, must be a file inside the folder.
  const std::filesystem::path file = RealPath(target), folder = RealPath(gameFolder);
  std::error_code ec;
  if (file.empty() || folder.empty() || !std::filesystem::is_regular_file(file, ec)) return false;
  const auto [end, rest] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
  return end == folder.end() && rest != file.end();
}

std::string GameFolder(const TKelvoSystem& system) {
  if (!system.Projects.projectFile.empty()) return ExtractFileDir(system.Projects.projectFile);
  if (!system.Boot.currentPageFile.empty()) return ExtractFileDir(system.Boot.currentPageFile);
  return {};
}

}  // namespace kelvo
