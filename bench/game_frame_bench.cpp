// The frame budget of the bundled game: Star Kelvo's game page played headless with its real
// classes, pattern sheets, music and effects (the synthesizer renders into a null device on the
// simulated clock), for 1,200 steps of scripted play: fire held, the ship swept left and right
// by the joystick. Each frame-loop pass is one 17 ms step and a drawing step.
//
// A player that times the frame loop's three kinds of work in each pass:
//   script  the root process's run (every object's process for one step),
//   draw    sorting and drawing the sprite list and panels and presenting the frame,
//   sound   the sequencer's pump (the synthesizer renders the samples due in that step),
// and the whole pass. The counters give each one's mean and worst processor time of this
// thread in milliseconds (the work alone) and its mean share of the 17 ms step in percent, the
// worst wall time beside it (which also holds the time the thread waited for a core on a busy
// machine), and how many passes took longer than a step: `dropped` by the wall clock, as a
// window run on this machine would have dropped a step, and `dropped_by_work` by processor
// time. The benchmark's time is the wall time of the passes alone: the boot and the page load
// before the first pass are not timed.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "BundledGame.h"
#include "app/InputScript.h"

namespace kelvo {
namespace {

using TSteady = std::chrono::steady_clock;

constexpr int kPasses = 1200;

// Wall time and this thread's processor time. On a machine shared with other work the wall
// time of a pass includes the time the thread waited for a core; the processor time is the
// work alone.
struct TStamp {
  TSteady::time_point wall = TSteady::now();
  double cpu = ThreadCpuMs();
  static double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
  }
};

struct TWork {
  double total = 0, worst = 0;  // processor time, ms
  double wallTotal = 0, wallWorst = 0;
  int worstPass = 0;  // the pass (1-based) that took the most processor time
  void Add(const TStamp& start, int pass = 0) {
    const TStamp end;
    const double ms = end.cpu - start.cpu;
    const double wall = std::chrono::duration<double, std::milli>(end.wall - start.wall).count();
    total += ms;
    wallTotal += wall;
    if (ms > worst) worst = ms, worstPass = pass;
    wallWorst = std::max(wallWorst, wall);
  }
  void Merge(const TWork& w) {
    total += w.total, wallTotal += w.wallTotal;
    worst = std::max(worst, w.worst), wallWorst = std::max(wallWorst, w.wallWorst);
  }
};

class TTimedPlayer : public TPlayer {
 public:
  using TPlayer::TPlayer;
  void RunRootProcess(int32_t budget) override {
    const TStamp start;
    TPlayer::RunRootProcess(budget);
    Script.Add(start);
  }
  void DrawAll() override {
    const TStamp start;
    TPlayer::DrawAll();
    Draw.Add(start);
  }
  void PumpSequencer() override {
    const TStamp start;
    TPlayer::PumpSequencer();
    Sound.Add(start);
  }
  TWork Script, Draw, Sound;
};

void BM_StarKelvoGamePage(benchmark::State& state) {
  bench::TBundledGameDir dir;
  const std::vector<TInputEvent> events = ParseInputScript(bench::SweepingPlayScript(kPasses));
  TWork script, draw, sound, pass;
  int64_t passes = 0, dropped = 0, droppedByWork = 0, errors = 0, pageChanges = 0;
  for (auto _ : state) {
    TKelvoSystem system(FromPosixPath(dir.host));
    system.Messages.SetSink([&errors, &pageChanges](const TReport& r) {
      if (r.Box) ++errors;
      if (r.Text.rfind("Loading Page", 0) == 0) ++pageChanges;
    });
    TGraphics& graphics = InstallGraphics(system);
    InstallNativeLibrary(system);
    TSimulatedClock clock;
    TTimedPlayer player(system, graphics, clock);
    bench::StartBundledGame(system, graphics, player, clock, dir);

    size_t next = 0;
    const double before = pass.wallTotal;
    for (int frame = 1; frame <= kPasses; ++frame) {
      while (next < events.size() && events[next].Frame <= frame) player.Deliver(events[next++]);
      clock.Advance(TFrameLoop::kStepMs);
      const TStamp start;
      player.Pass();
      const double wallBefore = pass.wallTotal, cpuBefore = pass.total;
      pass.Add(start, frame);
      if (pass.wallTotal - wallBefore > TFrameLoop::kStepMs) ++dropped;
      if (pass.total - cpuBefore > TFrameLoop::kStepMs) ++droppedByWork;
    }
    passes += kPasses;
    if (player.Loop.stepsRun != kPasses) state.SkipWithError("a pass ran other than one step");
    script.Merge(player.Script);
    draw.Merge(player.Draw);
    sound.Merge(player.Sound);
    state.SetIterationTime((pass.wallTotal - before) / 1000);
  }
  if (errors) state.SkipWithError("the game reported an error");
  const double n = static_cast<double>(std::max<int64_t>(passes, 1));
  auto report = [&](const std::string& name, const TWork& w) {
    state.counters[name + "_mean_ms"] = w.total / n;
    state.counters[name + "_worst_ms"] = w.worst;
    state.counters[name + "_share_%"] = 100.0 * w.total / n / TFrameLoop::kStepMs;
    state.counters[name + "_wall_worst_ms"] = w.wallWorst;
  };
  report("script", script);
  report("draw", draw);
  report("sound", sound);
  report("pass", pass);
  state.counters["pass_worst_at"] = pass.worstPass;
  state.counters["dropped"] = static_cast<double>(dropped);
  state.counters["dropped_by_work"] = static_cast<double>(droppedByWork);
  // The game page itself is loaded before the first pass; a later load is the result page.
  state.counters["pages_loaded"] = static_cast<double>(pageChanges);
  state.counters["passes"] = static_cast<double>(passes);
}
BENCHMARK(BM_StarKelvoGamePage)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace
}  // namespace kelvo
