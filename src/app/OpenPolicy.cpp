/*
 * Finds the game's folder and judges a target against it, cutting the folder off a system path so
 * JudgeOpenTarget sees the name as the game gave it.
 */
#include "app/OpenPolicy.h"

#include "platform/Paths.h"
#include "resources/KelvoSystem.h"

namespace kelvo {

std::string GameFolder(const TKelvoSystem& system) {
  if (!system.Projects.projectFile.empty()) return ExtractFileDir(system.Projects.projectFile);
  if (!system.Boot.currentPageFile.empty()) return ExtractFileDir(system.Boot.currentPageFile);
  return {};
}

TOpenDecision JudgeGameTarget(std::string_view target, std::string_view gameFolder) {
  // Folder "C:\g" and target "C:\g\help.txt" give "help.txt"; the size test needs a name after the
  // backslash.
  if (!gameFolder.empty() && target.size() > gameFolder.size() + 1 &&
      target.substr(0, gameFolder.size()) == gameFolder && target[gameFolder.size()] == '\\')
    target.remove_prefix(gameFolder.size() + 1);
  return JudgeOpenTarget(target, gameFolder);
}

}  // namespace kelvo
