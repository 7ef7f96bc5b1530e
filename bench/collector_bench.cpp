// The collector's pause at the safe point between two frame passes, against the 17 ms step.
//
// BM_CollectorPauseStarKelvo: Star Kelvo's game page played as the frame budget benchmark plays
// it, for 1,200 passes. The player's own collections (due once the live instances have doubled
// since the last one) are timed as they happen (`automatic_*`); besides them a full collection
// is forced every 60 passes and timed (`forced_*`; the benchmark's time is their mean). At the
// end a checking collection compares every object's count with the references the collector
// finds: a count it cannot account for is a reference held where the collector does not look
// (`unaccounted`, which must stay 0). The counters give processor times (the work alone) and
// the worst wall time; the benchmark's time is by the wall clock.
//
// BM_CollectorPauseLiveObjects/N: the same game after its first passes, with N more live
// objects that a global holds: a chain of arrays, each holding the one before it, every tenth
// also holding a table that holds itself. Each iteration is one full collection, which finds
// all of them alive. The pause must grow in step with N.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "StarKelvoPlay.h"
#include "vm/Collector.h"

namespace kelvo {
namespace {

using TSteady = std::chrono::steady_clock;

// This thread's processor time in ms: on a machine shared with other work, a pause by the wall
// clock also holds the time the thread waited for a core.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A pause: its processor time and its wall time, in ms.
struct TPause {
  double cpu = 0, wall = 0;
};

template <class F>
TPause Timed(F&& work) {
  const auto wall = TSteady::now();
  const double cpu = ThreadCpuMs();
  work();
  return {ThreadCpuMs() - cpu,
          std::chrono::duration<double, std::milli>(TSteady::now() - wall).count()};
}

// Pauses counted, their mean and worst processor time, and their worst wall time.
struct TPauses {
  int64_t count = 0;
  double total = 0, worst = 0, wallTotal = 0, wallWorst = 0;
  void Add(const TPause& p) {
    ++count;
    total += p.cpu;
    worst = std::max(worst, p.cpu);
    wallTotal += p.wall;
    wallWorst = std::max(wallWorst, p.wall);
  }
  void Merge(const TPauses& p) {
    count += p.count;
    total += p.total, wallTotal += p.wallTotal;
    worst = std::max(worst, p.worst), wallWorst = std::max(wallWorst, p.wallWorst);
  }
  void Report(benchmark::State& state, const std::string& name) const {
    state.counters[name + "_count"] = static_cast<double>(count);
    state.counters[name + "_mean_ms"] = count ? total / static_cast<double>(count) : 0;
    state.counters[name + "_worst_ms"] = worst;
    state.counters[name + "_wall_worst_ms"] = wallWorst;
  }
};

// A player that times each collection it makes by itself.
class TCollectingPlayer : public TPlayer {
 public:
  TCollectingPlayer(TKelvoSystem& system, TGraphics& graphics, TClock& clock)
      : TPlayer(system, graphics, clock), collector_(system.Vm.Collector()) {}
  void CollectGarbageIfDue() override {
    const int64_t before = collector_.AutomaticCollections;
    const TPause pause = Timed([this] { TPlayer::CollectGarbageIfDue(); });
    if (collector_.AutomaticCollections != before) Automatic.Add(pause);
  }
  TPauses Automatic;

 private:
  TCollector& collector_;
};

using TPlay = TStarKelvoPlay<TCollectingPlayer>;

void IgnoreLine(const std::string&) {}

TPause TimedCollection(TPlay& play) {
  return Timed([&play] { play.system.Vm.Collector().CollectGarbage(); });
}

void BM_CollectorPauseStarKelvo(benchmark::State& state) {
  constexpr int kPasses = 1200;
  const TStarKelvoDir dir;
  TPauses automatic, forced;
  int64_t errors = 0, unaccounted = 0, liveMost = 0;
  for (auto _ : state) {
    TPlay play(dir, kPasses, IgnoreLine);
    const int64_t forcedBefore = forced.count;
    const double wallBefore = forced.wallTotal;
    for (int frame = 1; frame <= kPasses; ++frame) {
      play.BeforePass(frame);
      play.player->Pass();
      liveMost = std::max(liveMost, play.system.Vm.LiveInstanceCount);
      if (frame % 60 == 0) forced.Add(TimedCollection(play));
    }
    TCollector& collector = play.system.Vm.Collector();
    collector.CheckAndCollect();
    unaccounted += static_cast<int64_t>(collector.ListObj.size());
    errors += play.errors;
    automatic.Merge(play.player->Automatic);
    state.SetIterationTime((forced.wallTotal - wallBefore) /
                           static_cast<double>(std::max<int64_t>(forced.count - forcedBefore, 1)) /
                           1000);
  }
  if (errors) state.SkipWithError("the game reported an error");
  automatic.Report(state, "automatic");
  forced.Report(state, "forced");
  state.counters["live_most"] = static_cast<double>(liveMost);
  state.counters["unaccounted"] = static_cast<double>(unaccounted);
}
BENCHMARK(BM_CollectorPauseStarKelvo)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseManualTime();

void BM_CollectorPauseLiveObjects(benchmark::State& state) {
  const int64_t objects = state.range(0);
  const TStarKelvoDir dir;
  TPlay play(dir, 0, IgnoreLine);
  for (int frame = 1; frame <= 10; ++frame) {
    play.BeforePass(frame);
    play.player->Pass();
  }
  TimedCollection(play);  // the game's garbage so far
  const int64_t before = play.system.Vm.LiveInstanceCount;
  const std::string made =
      "extends Object;\n$bench_live = null;\nlast = null;\ni = 0;\n"
      "while (i < " +
      std::to_string(objects) +
      ") {\n"
      "  a = new Array();\n  a.add(last);\n  last = a;\n  i += 1;\n"
      "  if (i % 10 == 0) { t = new HashTable(); t.put(\"me\", t); "
      "a.add(t); i += 1; }\n"
      "}\n$bench_live = last;\n";
  if (play.system.Evaluator.Eval(made) != TEvaluator::kOk) state.SkipWithError("not made");
  const int64_t live = play.system.Vm.LiveInstanceCount - before;
  if (live < objects) state.SkipWithError("fewer objects live than asked for");
  TPauses pauses;
  for (auto _ : state) {
    const TPause pause = TimedCollection(play);
    pauses.Add(pause);
    state.SetIterationTime(pause.wall / 1000);
  }
  if (play.system.Vm.LiveInstanceCount - before != live) state.SkipWithError("objects were lost");
  pauses.Report(state, "pause");
  state.counters["objects"] = static_cast<double>(live);
  state.SetComplexityN(live);
}
BENCHMARK(BM_CollectorPauseLiveObjects)
    ->Arg(10000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace kelvo
