// Booting the shipped kernel class library: with its class files cached in Temp (the usual
// start) and compiling every kernel class from source (the first start, or after changes).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "natives/NativeLibrary.h"
#include "platform/Files.h"
#include "resources/Boot.h"
#include "resources/KelvoSystem.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

// A program directory holding a copy of the kernel, removed at exit.
struct ProgramDir {
  ProgramDir() {
    char pattern[] = "/tmp/kelvo-boot-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    host = pattern;
    fs::copy(fs::path(KELVO_SOURCE_DIR) / "kernel", fs::path(host) / "kernel",
             fs::copy_options::recursive);
  }
  ~ProgramDir() { fs::remove_all(host); }
  std::string host;
};

void BootOnce(const std::string& host) {
  TKelvoSystem system(FromPosixPath(host));
  InstallNativeLibrary(system);
  bootKernel(system);
  benchmark::DoNotOptimize(system.Boot.kernelHash);
}

void BM_BootWithClassFiles(benchmark::State& state) {
  ProgramDir dir;
  BootOnce(dir.host);  // writes the class files
  for (auto _ : state) BootOnce(dir.host);
}
BENCHMARK(BM_BootWithClassFiles)->Unit(benchmark::kMillisecond);

void BM_BootFromSource(benchmark::State& state) {
  ProgramDir dir;
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(fs::path(dir.host) / "Temp");
    state.ResumeTiming();
    BootOnce(dir.host);
  }
}
BENCHMARK(BM_BootFromSource)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvo
