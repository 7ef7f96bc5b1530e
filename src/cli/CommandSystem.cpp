/*
 * Builds and boots the system a command-line mode works with. It finds the program directory
 * (--root, the executable's folder, or ..\share\kelvo from it) by looking for the kernel resource
 * file, and it turns host paths into absolute system paths. A command calls CreateCommandSystem,
 * then BootForCommand, and may end with EndForExit so the system outlives the process teardown.
 */
#include "cli/CommandSystem.h"

#include <cstdio>
#include <filesystem>
#include <new>

#include "graphics/Graphics.h"
#include "natives/NativeLibrary.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/TerminalText.h"
#include "resources/Boot.h"

namespace kelvo::cli {

std::string AbsoluteSystemPath(const std::string& hostPath) {
  std::error_code ec;
  // The error_code overload does not throw; when it fails, the given path is used as it is, still
  // normalized.
  const std::filesystem::path absolute = std::filesystem::absolute(hostPath, ec);
  return FromPosixPath(
      (ec ? std::filesystem::path(hostPath) : absolute).lexically_normal().string());
}

namespace {
constexpr const char* kKernelFile = "kernel\\resource.kelvores";
}  // namespace

std::string ProgramDirBeside(const std::string& exeDir) {
  if (FileExists(ResolvePath(kKernelFile, exeDir))) return exeDir;
  const std::string installed = ResolvePath("..\\share\\kelvo", exeDir);
  // An empty result from ResolvePath is skipped, so only a real installed folder is tried.
  if (!installed.empty() && FileExists(ResolvePath(kKernelFile, installed))) return installed;
  return exeDir;
}

std::string ProgramDirOf(const TOptions& options) {
  if (options.Root.empty()) return ProgramDirBeside(ExecutableDir());
  // No trailing backslash, so that ResolvePath joins "kernel\\resource.kelvores" onto it the same
  // way as for the executable's folder.
  return StripTrailingBackslash(AbsoluteSystemPath(options.Root));
}

void UseSourceFolderAsPageFolder(TKelvoSystem& system, const char* sourcePath) {
  system.Boot.classPageFile = AbsoluteSystemPath(sourcePath);
  // The script base folder is the parent of the source file, e.g. the folder holding FILE.kelvo.
  system.Tree.SetBaseDir(ParentDir(system.Boot.classPageFile));
}

std::unique_ptr<TKelvoSystem> CreateCommandSystem(const TOptions& options) {
  auto system = std::make_unique<TKelvoSystem>(ProgramDirOf(options));
  // Without a log file only message boxes leave: no detail report is shown.
  system->Messages.SetSink(TerminalReportSink(), false);
  system->ShowPathsForPeople();
  InstallGraphics(*system);
  InstallNativeLibrary(*system);
  return system;
}

bool BootForCommand(TKelvoSystem& system, const char* command) {
  try {
    bootKernel(system);
    return true;
  } catch (const std::bad_alloc&) {
    throw;  // not a fault of the kernel: the command ends as out of memory
  } catch (...) {
    WriteTerminalMessage("kelvo " + std::string(command) + ": the kernel did not boot: ",
                         CaughtErrorText());
    return false;
  }
}

void EndForExit(std::unique_ptr<TKelvoSystem> system) {
  // One system is kept per process; a command that ended another would destroy it whole.
  static TKelvoSystem* kept = nullptr;
  // On a later call, the system passed in is destroyed when its unique_ptr leaves this function.
  if (kept) return;
  system->CloseForExit();
  kept = system.release();
}

bool HasKernel(const TKelvoSystem& system) {
  return FileExists(ResolvePath(kKernelFile, system.ProgramDir()));
}

}  // namespace kelvo::cli
