#pragma once
// Star Kelvo's game page played headless by the benchmarks: the built program directory (kernel,
// tones, the game with its made sheets, music and sounds) copied so that the game's memory card
// and class files stay out of the build, a booted system whose synthesizer renders into a null
// device on the simulated clock, and scripted play: fire held, the ship swept left and right by
// the joystick.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/InputScript.h"
#include "app/Player.h"
#include "graphics/Graphics.h"
#include "natives/NativeLibrary.h"
#include "platform/AudioStream.h"
#include "platform/Files.h"
#include "resources/Boot.h"
#include "resources/KelvoSystem.h"
#include "sound/SoundSystem.h"

namespace kelvo {

struct TStarKelvoDir {
  TStarKelvoDir() {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/kelvo-game-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    host = pattern;
    const fs::path built(KELVO_PROGRAM_DIR);
    fs::copy(built / "kernel", fs::path(host) / "kernel", fs::copy_options::recursive);
    fs::copy(built / "Usr", fs::path(host) / "Usr", fs::copy_options::recursive);
    fs::copy(built / "tones.wdt", fs::path(host) / "tones.wdt");
  }
  ~TStarKelvoDir() { std::filesystem::remove_all(host); }
  std::string host;
};

// Fire held from the start; the stick pushed left, centred, right, centred, every 40 steps.
inline std::vector<TInputEvent> StarKelvoPlayEvents(int passes) {
  std::string script = "1 key down 90\n";
  const char* positions[] = {"0 32768", "32768 32768", "65535 32768", "32768 32768"};
  for (int frame = 1, i = 0; frame <= passes; frame += 40, ++i)
    script += std::to_string(frame) + " joy 0 axis " + positions[i % 4] + "\n";
  return ParseInputScript(script);
}

// One play of the game page with a player of type `Player` (a TPlayer that may time its
// work). A message box counts as an error; each log line goes to `logLine`.
template <class Player>
struct TStarKelvoPlay {
  TStarKelvoPlay(const TStarKelvoDir& dir, int passes,
                 std::function<void(const std::string&)> logLine)
      : system(FromPosixPath(dir.host)), events(StarKelvoPlayEvents(passes)) {
    system.Messages.SetSink([this, logLine = std::move(logLine)](const TReport& r) {
      if (r.Box) ++errors;
      logLine(r.Text);
    });
    TGraphics& graphics = InstallGraphics(system);
    InstallNativeLibrary(system);
    player = std::make_unique<Player>(system, graphics, clock);
    TSoundSystem& audio = static_cast<TNativeLibrary&>(*system.Natives).Sound();
    audio.UseDevice(std::make_unique<TNullAudioStream>(clock));
    player->PumpSequencerHook = [&audio] { audio.Pump(); };
    player->StopAllEffectsHook = [&audio] { audio.StopAllEffects(); };
    const std::string page = FromPosixPath(dir.host + "/Usr/game.cmml");
    graphics.Screen.StartSystem = [this, &graphics, &audio, page] {
      audio.StartSystem();
      startSystem(system, {page});
      startProject(system);
      graphics.Screen.FormResize(false);
      const std::string pending = std::move(system.Boot.pendingPage);
      if (!system.Projects.OpenPage(pending, false)) std::abort();
    };
    graphics.Screen.FormPaint();
  }
  // Delivers the input due at the frame (numbered from 1) and moves the clock one step.
  void BeforePass(int frame) {
    while (next < events.size() && events[next].Frame <= frame) player->Deliver(events[next++]);
    clock.Advance(TFrameLoop::kStepMs);
  }

  TKelvoSystem system;
  TSimulatedClock clock;
  std::unique_ptr<Player> player;
  std::vector<TInputEvent> events;
  size_t next = 0;
  int64_t errors = 0;
};

}  // namespace kelvo
