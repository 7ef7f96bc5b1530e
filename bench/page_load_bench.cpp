// Loading a large page to its first presented frame, headless: a booted system with its
// graphics and natives, then a page of 200 classes and N placed objects (generators) loaded,
// its classes compiled or read from their class files, Boot started, the objects placed
// (through the page initialiser, cached or made anew) and one frame-loop pass. N is the
// benchmark's argument: the time must grow in step with it (1,000 to 100,000 objects).
//
// With caches: the page's class files and its initialiser cache exist (a first load wrote
// them). Without: both are removed before each load, so every class compiles and the
// initialiser is made from the generators again. The boot is outside the measured time.
//
// A project of many pages: the project file lists N page entries, replaced by the folder's
// pages when the project opens (its list is emptied entry by entry); its one page loads.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/Player.h"
#include "graphics/Graphics.h"
#include "natives/NativeLibrary.h"
#include "platform/Files.h"
#include "resources/Boot.h"
#include "resources/KelvoSystem.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

constexpr int kClasses = 200;

struct ProgramDir {
  explicit ProgramDir(int objects) {
    char pattern[] = "/tmp/kelvo-page-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    host = pattern;
    fs::copy(fs::path(KELVO_SOURCE_DIR) / "kernel", fs::path(host) / "kernel",
             fs::copy_options::recursive);
    fs::create_directories(fs::path(host) / "game");
    std::ofstream page(host + "/game/big.cmml", std::ios::binary);
    page << "<resourcelist name=\"usr\">\r\n <resourcelist name=\"patterns\">\r\n"
            " </resourcelist>\r\n <resourcelist name=\"classes\">\r\n";
    for (int c = 0; c < kClasses; ++c) {
      const std::string name = "C" + std::to_string(c);
      std::ofstream(host + "/game/" + name + ".kelvo", std::ios::binary)
          << "extends classes.game.Char;\n"
             "function step() { x += speed; if (x > 560) x = 0; }\n"
             "function onGenerate() { zOrder = "
          << c
          << "; }\n"
             "speed = "
          << c % 7 + 1
          << ";\n"
             "while (1) { step(); update(); }\n";
      page << "  <class name=\"" << name << "\" src=\"" << name << ".kelvo\"/>\r\n";
    }
    page << " </resourcelist>\r\n <resourcelist name=\"gen\">\r\n";
    for (int g = 0; g < objects; ++g) {
      page << "  <generator className=\"C" << g % kClasses << "\" name=\"$o" << g << "\" inst_x=\""
           << g % 560 << "\" inst_y=\"" << g % 384 << "\"/>\r\n";
    }
    page << " </resourcelist>\r\n</resourcelist>\r\n";
  }
  ~ProgramDir() { fs::remove_all(host); }

  // The page's class files and initialiser cache (the kernel's class files stay).
  void RemovePageCaches() const {
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(host) / "Temp")) {
      const std::string name = e.path().filename().string();
      if (name.rfind("class_game", 0) == 0 || name.rfind("init_", 0) == 0) fs::remove(e.path());
    }
  }
  std::string host;
};

// A booted system and a player; the page load to the first frame is what is timed.
struct Session {
  explicit Session(const std::string& host) : system(FromPosixPath(host)) {
    TGraphics& g = InstallGraphics(system);
    InstallNativeLibrary(system);
    g.Screen.CreateBackBuffer();
    startProject(system);
    g.Screen.FormResize(false);
    player = std::make_unique<TPlayer>(system, g, clock);
  }
  void LoadToFirstFrame(const std::string& page) {
    if (!system.Projects.OpenPage(page, false)) std::abort();
    clock.Advance(TFrameLoop::kStepMs);
    player->Pass();
    if (player->Loop.framesPresented < 1) std::abort();
  }
  TKelvoSystem system;
  TSimulatedClock clock;
  std::unique_ptr<TPlayer> player;
};

// Times `load` on a fresh session of the program directory in each iteration; the boot,
// `prepare` and the session's teardown are not timed.
template <class Load, class Prepare>
void TimeOnFreshSessions(benchmark::State& state, const std::string& host, Load&& load,
                         Prepare&& prepare) {
  for (auto _ : state) {
    state.PauseTiming();
    prepare();
    {
      Session session(host);
      state.ResumeTiming();
      load(session);
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
}

void LoadPage(benchmark::State& state, bool caches) {
  const int objects = static_cast<int>(state.range(0));
  ProgramDir dir(objects);
  const std::string page = FromPosixPath(dir.host + "/game/big.cmml");
  Session(dir.host).LoadToFirstFrame(page);  // writes the caches
  TimeOnFreshSessions(
      state, dir.host, [&page](Session& session) { session.LoadToFirstFrame(page); },
      [&] {
        if (!caches) dir.RemovePageCaches();
      });
  state.SetComplexityN(objects);
}

// Where the time goes: the page load sequence alone (resources, classes from their class
// files, patterns), without starting Boot and placing the objects.
void BM_PageLoadSequenceOnlyWithCaches(benchmark::State& state) {
  ProgramDir dir(static_cast<int>(state.range(0)));
  const std::string page = FromPosixPath(dir.host + "/game/big.cmml");
  Session(dir.host).LoadToFirstFrame(page);
  TimeOnFreshSessions(
      state, dir.host, [&page](Session& session) { session.system.Projects.loadPage(page); },
      [] {});
  state.SetComplexityN(state.range(0));
}

void BM_PageLoadToFirstFrameWithCaches(benchmark::State& state) { LoadPage(state, true); }
void BM_PageLoadToFirstFrameWithoutCaches(benchmark::State& state) { LoadPage(state, false); }

// Four sizes, each twice the one before and the largest 100,000 objects (the smallest one
// without caches too, which compiles everything).
BENCHMARK(BM_PageLoadSequenceOnlyWithCaches)
    ->Unit(benchmark::kMillisecond)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Complexity();
BENCHMARK(BM_PageLoadToFirstFrameWithCaches)
    ->Unit(benchmark::kMillisecond)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Complexity()
    ->Iterations(3);
BENCHMARK(BM_PageLoadToFirstFrameWithoutCaches)
    ->Unit(benchmark::kMillisecond)
    ->Arg(1000)
    ->Arg(12500)
    ->Iterations(3);

// A project file of N page entries beside one page, opened with that page.
void BM_ProjectWithManyPages(benchmark::State& state) {
  const int pages = static_cast<int>(state.range(0));
  ProgramDir dir(0);
  {
    std::ofstream project(dir.host + "/game/default.kelvoprj", std::ios::binary);
    project << "<resourcelist name=\"project\">\r\n <resourcelist name=\"pages\">\r\n";
    for (int p = 0; p < pages; ++p)
      project << "  <page name=\"$page_" << p << "\" src=\"p" << p << ".cmml\"/>\r\n";
    project << " </resourcelist>\r\n</resourcelist>\r\n";
  }
  const std::string page = FromPosixPath(dir.host + "/game/big.cmml");
  TimeOnFreshSessions(
      state, dir.host, [&page](Session& session) { session.system.Projects.loadPage(page); },
      [] {});
  state.SetComplexityN(pages);
}
BENCHMARK(BM_ProjectWithManyPages)
    ->Unit(benchmark::kMillisecond)
    ->Arg(6250)
    ->Arg(12500)
    ->Arg(25000)
    ->Arg(50000)
    ->Complexity();

}  // namespace
}  // namespace kelvo
