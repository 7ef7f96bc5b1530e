#include "platform/WritablePlaces.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/Files.h"
#include "platform/Paths.h"

namespace kelvo {
namespace {

// The user's base folder for one kind (XDG_CACHE_HOME or XDG_CONFIG_HOME) as a host path: the
// variable when it holds an absolute path (a relative one is ignored, as the XDG rules say),
// else `fallback` below the home folder. "" when there is no home folder either.
std::string XdgBase(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return value;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    const passwd* entry = ::getpwuid(::getuid());
    home = entry != nullptr ? entry->pw_dir : nullptr;
  }
  if (home == nullptr || home[0] != '/') return {};
  return std::string(home) + "/" + fallback;
}

// The user's folder of one kind for `programDir`, as a system path; "" without a home folder.
std::string UserFolder(std::string_view programDir, const char* variable, const char* fallback) {
  const std::string base = XdgBase(variable, fallback);
  if (base.empty()) return {};
  return ResolvePath(ProgramDirKey(programDir), FromPosixPath(base + "/kelvo"));
}

bool UserFoldersForced() {
  const char* forced = std::getenv("KELVO_USER_FOLDERS");
  return forced != nullptr && std::string_view(forced) == "1";
}

// The folder of one kind for `programDir`: `inside` below it when it can be written, else the
// user's folder of that kind for it (or `inside` after all when there is no home folder).
std::string PlaceOf(std::string_view programDir, const char* variable, const char* fallback,
                    const char* inside) {
  if (programDir.empty()) return {};
  if (!ProgramDirIsWritable(programDir)) {
    std::string user = UserFolder(programDir, variable, fallback);
    if (!user.empty()) return user;
  }
  return ResolvePath(inside, programDir);
}

}  // namespace

bool ProgramDirIsWritable(std::string_view programDir) {
  if (UserFoldersForced()) return false;
  const std::string posix = ToPosixPath(programDir);
  if (posix.empty() || ::access(posix.c_str(), W_OK) == 0) return true;
  // A folder that does not exist yet is made where it is named, as before.
  return errno != EACCES && errno != EROFS && errno != EPERM;
}

std::string CacheDir(std::string_view programDir) {
  return PlaceOf(programDir, "XDG_CACHE_HOME", ".cache", "Temp");
}

std::string ConfigDir(std::string_view programDir) {
  return PlaceOf(programDir, "XDG_CONFIG_HOME", ".config", "Kernel");
}

std::string SettingsFile(std::string_view programDir) {
  if (programDir.empty()) return {};
  const std::string kept = ResolvePath("Cookies.ini", ConfigDir(programDir));
  return FileExists(kept) ? kept : ResolvePath("Kernel\\Cookies.ini", programDir);
}

std::string UserCopyPath(std::string_view programDir, std::string_view path) {
  if (programDir.empty() || !IsAbsolutePath(path) || !IsWithinDir(path, programDir) ||
      ProgramDirIsWritable(programDir))
    return {};
  const std::string config = ConfigDir(programDir);
  if (IsWithinDir(config, programDir)) return {};  // no user folder to go to
  const std::string relative = RelativePath(path, programDir);
  return relative.empty() ? config : ResolvePath(relative, config);
}

std::string ProgramDirKey(std::string_view programDir) {
  return CacheNameOf(StripTrailingBackslash(programDir));
}

}  // namespace kelvo
