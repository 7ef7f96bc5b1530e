#pragma once
// The system a command works with: created on the program directory, its messages written to
// the terminal as UTF-8 lines, its natives installed, its kernel booted.
#include <memory>
#include <string>

#include "cli/Commands.h"
#include "resources/KelvoSystem.h"

namespace kelvo::cli {

// The program directory as a system path: --root made absolute, or else the one that goes with
// the executable (ProgramDirBeside).
std::string ProgramDirOf(const TOptions& options);
// The program directory of a program in `exeDir`: `exeDir` itself when it holds the kernel (a
// build tree, an unpacked copy), else ..\share\kelvo from it when that does (installed, the
// program in PREFIX/bin and its data in PREFIX/share/kelvo), else `exeDir`, whose missing
// kernel is then reported as before.
std::string ProgramDirBeside(const std::string& exeDir);
// The system path of a host path given on the command line, made absolute.
std::string AbsoluteSystemPath(const std::string& hostPath);
// Until a page is open, the folder of the class source being run stands for the page's
// folder: the files scripts open are read relative to it, and paths in messages are shown
// relative to it.
void UseSourceFolderAsPageFolder(TKelvoSystem& system, const char* sourcePath);

// A system on the options' program directory whose message boxes go to standard error
// (TerminalReportSink; log lines are dropped), with the paths in them shown for people, with
// its graphics and the native library installed.
std::unique_ptr<TKelvoSystem> CreateCommandSystem(const TOptions& options);

// Boots the kernel; on failure writes "kelvo COMMAND: ..." with the reason to standard error
// and answers false.
bool BootForCommand(TKelvoSystem& system, const char* command);

// Ends the command's system as the process is about to exit (TKelvoSystem::CloseForExit):
// what must be seen outside happens, the memory is left to the exit. The system stays
// reachable to the end, so that leak checkers do not count what the exit gives back.
void EndForExit(std::unique_ptr<TKelvoSystem> system);

// Whether the program directory holds a kernel to boot.
bool HasKernel(const TKelvoSystem& system);

}  // namespace kelvo::cli
