#pragma once
// What the fuzz targets that run a whole system share: a program directory with a copy of the
// kernel, made once per run and removed at exit (its Temp keeps the compiled kernel classes
// for the later inputs), and a fresh system on it, booted, with its messages silenced.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "natives/NativeLibrary.h"
#include "platform/Files.h"
#include "resources/Boot.h"
#include "resources/KelvoSystem.h"

namespace kelvo::fuzz {

// The host path of a new directory holding kernel/; removed when the program exits.
inline std::string NewProgramDir(const char* name) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) std::abort();
  std::filesystem::copy(KELVO_KERNEL_DIR, std::filesystem::path(pattern) / "kernel",
                        std::filesystem::copy_options::recursive);
  static std::string remove;
  remove = pattern;
  std::atexit([] { std::filesystem::remove_all(remove); });
  return pattern;
}

// A system on the program directory (a system path), its natives installed, booted.
inline std::unique_ptr<TKelvoSystem> NewBootedSystem(const std::string& programDir) {
  auto system = std::make_unique<TKelvoSystem>(programDir);
  system->Diagnostics.SetPrintSink([](const std::string&) {});
  InstallNativeLibrary(*system);
  bootKernel(*system);  // the kernel is ours: a failure here is a fault, and aborts
  return system;
}

}  // namespace kelvo::fuzz
