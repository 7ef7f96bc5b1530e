// kelvo render SONG.svo OUT.wav [--seconds S] [--tones FILE]
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/CommandSystem.h"
#include "cli/Commands.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/TerminalText.h"
#include "platform/sdl/SdlAudioStream.h"
#include "sound/SongRenderer.h"
#include "sound/Sorvala.h"
#include "sound/WavWriter.h"

namespace kelvo::cli {

namespace {

int RenderUsage(const std::string& problem) {
  std::fprintf(stderr,
               "kelvo render: %s\n"
               "Usage: kelvo render SONG.svo OUT.wav [--seconds S] [--tones FILE] [--play]\n",
               problem.c_str());
  return 2;
}

// --play: the song through the sound card for the same time, the sequencer pumped every 50 ms
// as its timer does. Without a sound card it says so and plays nothing.
void PlayThroughSoundCard(const std::string& song, const std::string& tones, double seconds,
                          const std::string& programDir) {
  std::unique_ptr<TAudioStream> device = MakeSdlAudioStream();
  TSorvala mz(*device, programDir, false);
  mz.SetBufferSize(20000);
  mz.SetDelay(1000);
  mz.LoadTones(tones);
  mz.LoadSong(song);
  if (mz.PlaySong() == TSorvala::kDeviceFailed) {
    std::fprintf(stderr, "kelvo render: no sound card (%s); the song is not played\n",
                 mz.Synth().LastError.c_str());
    return;
  }
  TRealClock clock;
  const double start = clock.NowMs();
  // The ring is heard one ring length (about 0.45 s) after it is rendered.
  while (clock.NowMs() - start < seconds * 1000 + 500) {
    mz.Pump();
    clock.SleepMs(50);
  }
  mz.StopSong();
  mz.RunOutput(false);
}

}  // namespace

int RunRender(const TOptions& options, int argc, char** argv) {
  std::vector<std::string> files;
  double seconds = 10;
  std::string tones;
  bool play = false;
  for (int i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--play") {
      play = true;
      continue;
    }
    if (arg == "--seconds" || arg == "--tones") {
      if (i + 1 >= argc) return RenderUsage(std::string(arg) + " needs a value");
      const char* value = argv[++i];
      if (arg == "--tones") {
        tones = value;
        continue;
      }
      char* end = nullptr;
      seconds = std::strtod(value, &end);
      if (end == value || *end != '\0' || !(seconds > 0) || seconds > 86400)
        return RenderUsage("--seconds needs a number of seconds above 0 (at most 86400)");
      continue;
    }
    if (arg.size() > 1 && arg[0] == '-')
      return RenderUsage("unknown option '" + std::string(arg) + "'");
    files.emplace_back(arg);
  }
  if (files.size() != 2) return RenderUsage("a song file and an output file are needed");
  // 20 renders per second (the sequencer's 50 ms timer); at least one.
  int64_t calls = std::llround(seconds * 20);
  if (calls < 1) calls = 1;
  const std::string programDir = ProgramDirOf(options);
  const std::string tonesPath =
      tones.empty() ? ResolvePath("tones.wdt", programDir) : FromPosixPath(tones);
  // The samples go to the file as they are rendered. The file is made with the first of them
  // (a song that does not load makes none), and one that could not be finished is removed.
  const std::string out = FromPosixPath(files[1]);
  TWavFileWriter wav;
  std::string writeError;
  auto toFile = [&](const uint8_t* samples, size_t count) {
    if (!wav.IsOpen() && writeError.empty() && !wav.Open(out)) writeError = std::strerror(errno);
    if (wav.IsOpen()) wav.Append(samples, count);
    if (writeError.empty()) writeError = wav.Error();
    return writeError.empty();
  };
  TSongRenderResult r = RenderSong(FromPosixPath(files[0]), tonesPath, calls, programDir, toFile);
  for (const std::string& notice : r.notices) WriteTerminalMessage("kelvo render: ", notice);
  if (r.ok && !wav.IsOpen()) toFile(nullptr, 0);  // no sample at all: the file is the header
  const bool opened = wav.IsOpen();
  if (!wav.Close() && writeError.empty()) writeError = wav.Error();
  if (!r.ok && writeError.empty()) {
    WriteTerminalMessage("kelvo render: ", r.error);
    return 1;
  }
  if (!writeError.empty()) {
    if (opened && IsRegularFile(out)) DeleteFile(out);  // never a device such as /dev/full
    std::fprintf(stderr, "kelvo render: cannot write %s: %s\n", files[1].c_str(),
                 writeError.c_str());
    return 1;
  }
  if (play) PlayThroughSoundCard(FromPosixPath(files[0]), tonesPath, seconds, programDir);
  return 0;
}

}  // namespace kelvo::cli
