// Recording the bundled game as a GIF: 600 passes (10.2 s of game time) of Star Kelvo's game
// page in scripted play, each presented frame handed to the GIF writer as --gif and Shift+F12
// hand it. Only the writer's work is timed (the benchmark's time is its processor time on
// this thread: the frames, palettes, compression and the file); the passes that make the
// frames are not. `realtime_%` is that time as a share of the game time it records: under 100
// the recording keeps up with the game on one core. `frames` is how many frames the file
// holds (frames less than two hundredths apart give way to the next), `bytes` its size.
#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "StarKelvoPlay.h"
#include "platform/GifFile.h"

namespace kelvo {
namespace {

constexpr int kPasses = 600;

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

void BM_RecordStarKelvo(benchmark::State& state) {
  const TStarKelvoDir dir;
  const std::string gifPath = dir.host + "/record.gif";
  double encodeMs = 0;
  int64_t frames = 0, errors = 0;
  for (auto _ : state) {
    TStarKelvoPlay<TPlayer> play(dir, kPasses, [](const std::string&) {});
    TGraphics& graphics = *TGraphics::Of(play.system);
    double iterationMs = 0;
    TGifWriter gif(gifPath, graphics.Screen.ClientWidth(), graphics.Screen.GameHeight());
    for (int frame = 1; frame <= kPasses; ++frame) {
      play.BeforePass(frame);
      play.player->Pass();
      const double start = ThreadCpuMs();
      gif.AddFrame(graphics.Screen.PresentedFrame(), play.clock.NowMs());
      iterationMs += ThreadCpuMs() - start;
    }
    const double start = ThreadCpuMs();
    gif.Finish(play.clock.NowMs() + TFrameLoop::kStepMs);
    iterationMs += ThreadCpuMs() - start;
    state.SetIterationTime(iterationMs / 1000);
    encodeMs += iterationMs;
    frames = gif.FramesWritten();
    errors += play.errors;
  }
  if (errors) state.SkipWithError("the game reported an error");
  const double gameMs = static_cast<double>(kPasses) * TFrameLoop::kStepMs;
  state.counters["realtime_%"] =
      100.0 * encodeMs / static_cast<double>(state.iterations()) / gameMs;
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(gifPath));
}
BENCHMARK(BM_RecordStarKelvo)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

}  // namespace
}  // namespace kelvo
