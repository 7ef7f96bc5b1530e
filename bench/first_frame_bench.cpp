// From nothing to the first presented frame of an empty page, headless: a system with its
// graphics and natives, the kernel booted with its class files cached, a one-object class
// opened as a page (its class file cached too), and one frame-loop pass.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/Player.h"
#include "graphics/Graphics.h"
#include "natives/NativeLibrary.h"
#include "platform/Files.h"
#include "resources/Boot.h"
#include "resources/KelvoSystem.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

struct ProgramDir {
  ProgramDir() {
    char pattern[] = "/tmp/kelvo-frame-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    host = pattern;
    fs::copy(fs::path(KELVO_SOURCE_DIR) / "kernel", fs::path(host) / "kernel",
             fs::copy_options::recursive);
    std::ofstream(host + "/Empty.kelvo") << "extends classes.game.Char;\nwhile (1) { update(); }\n";
  }
  ~ProgramDir() { fs::remove_all(host); }
  std::string host;
};

void FirstFrame(const std::string& host) {
  TKelvoSystem system(FromPosixPath(host));
  TGraphics& graphics = InstallGraphics(system);
  InstallNativeLibrary(system);
  graphics.Screen.CreateBackBuffer();
  startProject(system);
  graphics.Screen.FormResize(false);
  TSimulatedClock clock;
  TPlayer player(system, graphics, clock);
  if (!player.OpenClassPage(FromPosixPath(host + "/Empty.kelvo"), false)) std::abort();
  clock.Advance(TFrameLoop::kStepMs);
  player.Pass();
  if (player.Loop.framesPresented != 1) std::abort();
  benchmark::DoNotOptimize(graphics.Screen.PresentedFrame().Pixel(0, 0));
}

void BM_BootToFirstFrameWithClassFiles(benchmark::State& state) {
  ProgramDir dir;
  FirstFrame(dir.host);  // writes the class files
  for (auto _ : state) FirstFrame(dir.host);
}
BENCHMARK(BM_BootToFirstFrameWithClassFiles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvo
