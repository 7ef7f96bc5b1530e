// What the window's checks cost when a page loads: Star Kelvo's game page loaded again (its
// project read again, every class from its class file, the objects placed, Boot started) beside
// the checks the window runs after its first pass (every class of the project compiled once
// more with the checker watching, and the page's names judged). On the build machine the checks
// took about twice the load's time (2 ms against 1 ms of processor time): the window runs them
// after the page's first pass, so that the page shows as soon as it did without them.
#include <benchmark/benchmark.h>

#include "StarKelvoPlay.h"
#include "resources/PageCheck.h"

namespace kelvo {
namespace {

void BM_StarKelvoPageLoad(benchmark::State& state) {
  TStarKelvoDir dir;
  TStarKelvoPlay<TPlayer> play(dir, 1, [](const std::string&) {});
  const std::string page = play.system.Boot.currentPageFile;
  for (auto _ : state) {
    play.system.Boot.forceProjectReload = true;
    if (!play.system.Projects.OpenPage(page, false)) state.SkipWithError("the page did not load");
  }
}
BENCHMARK(BM_StarKelvoPageLoad)->Unit(benchmark::kMillisecond);

void BM_StarKelvoPageChecks(benchmark::State& state) {
  TStarKelvoDir dir;
  TStarKelvoPlay<TPlayer> play(dir, 1, [](const std::string&) {});
  size_t warnings = 0;
  for (auto _ : state) warnings = CheckLoadedPage(play.system).Warnings.size();
  state.counters["warnings"] = static_cast<double>(warnings);
}
BENCHMARK(BM_StarKelvoPageChecks)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvo
