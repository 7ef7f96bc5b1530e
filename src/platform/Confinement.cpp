#include "platform/Confinement.h"

#include <sys/stat.h>

#include "platform/Files.h"
#include "platform/Paths.h"

namespace kelvo {
namespace {

bool Refuse(std::string* why, std::string reason) {
  if (why) *why = std::move(reason);
  return false;
}

bool IsAbsoluteName(std::string_view name) {
  if (!name.empty() && name[0] == '\\') return true;
  const bool asciiLetter =
      !name.empty() && ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'));
  return asciiLetter && name.size() >= 2 && name[1] == ':';
}

}  // namespace

bool StaysInsideFolder(std::string_view root, std::string_view path, std::string* why) {
  const std::string outside = "it leads out of the game's folder";
  if (root.empty() || !IsWithinDir(path, root) || SamePath(path, root)) return Refuse(why, outside);
  // On disk: the host path of `path` must continue the host path of `root` (a folder whose
  // name differs from another only in letter case could otherwise be taken for it).
  std::string hostRoot = ToPosixPath(root);
  const std::string hostPath = ToPosixPath(path);
  if (hostRoot.empty() || hostPath.empty()) return Refuse(why, outside);
  if (hostRoot.back() != '/') hostRoot += '/';
  if (hostPath.size() <= hostRoot.size() || hostPath.compare(0, hostRoot.size(), hostRoot) != 0)
    return Refuse(why, outside);
  // Every component below the root, from the first to the last, must not be a link.
  for (size_t end = hostRoot.size(); end <= hostPath.size(); ++end) {
    if (end != hostPath.size() && hostPath[end] != '/') continue;
    struct stat st;
    const std::string component = hostPath.substr(0, end);
    if (::lstat(component.c_str(), &st) != 0) break;  // nothing below a missing entry exists
    if (S_ISLNK(st.st_mode))
      return Refuse(why, "it passes through the symbolic link " +
                             FromPosixPath(component.substr(hostRoot.size())));
  }
  return true;
}

std::string ConfinedPath(std::string_view root, std::string_view name, std::string* why) {
  const std::string systemName = WithBackslashes(name);
  if (IsAbsoluteName(systemName)) {
    Refuse(why, "it is an absolute path");
    return {};
  }
  if (root.empty()) {
    Refuse(why, "there is no game folder");
    return {};
  }
  const std::string path = ResolvePath(systemName, root);
  if (path.empty() || !StaysInsideFolder(root, path, why)) return {};
  return path;
}

}  // namespace kelvo
