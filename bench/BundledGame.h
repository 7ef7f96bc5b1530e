#pragma once
// Star Kelvo, the bundled game, for benchmarks that play it headless: the built program
// directory copied aside, scripted play, and the game page opened as the window opens it.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Player.h"
#include "graphics/Graphics.h"
#include "natives/NativeLibrary.h"
#include "platform/AudioStream.h"
#include "platform/Clock.h"
#include "platform/Files.h"
#include "resources/Boot.h"
#include "resources/KelvoSystem.h"
#include "sound/SoundSystem.h"

namespace kelvo::bench {

// The built program directory (kernel, tones, the game with its made sheets, music and sounds),
// copied so that the game's memory card and class files stay out of the build.
struct TBundledGameDir {
  TBundledGameDir() {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/kelvo-game-bench-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    host = pattern;
    const fs::path built(KELVO_PROGRAM_DIR);
    fs::copy(built / "kernel", fs::path(host) / "kernel", fs::copy_options::recursive);
    fs::copy(built / "Usr", fs::path(host) / "Usr", fs::copy_options::recursive);
    fs::copy(built / "tones.wdt", fs::path(host) / "tones.wdt");
  }
  ~TBundledGameDir() { std::filesystem::remove_all(host); }
  TBundledGameDir(const TBundledGameDir&) = delete;
  TBundledGameDir& operator=(const TBundledGameDir&) = delete;
  std::string host;
};

// Fire held from the start; the stick pushed left, centred, right, centred, every 40 steps.
inline std::string SweepingPlayScript(int passes) {
  std::string script = "1 key down 90\n";
  const char* positions[] = {"0 32768", "32768 32768", "65535 32768", "32768 32768"};
  for (int frame = 1, i = 0; frame <= passes; frame += 40, ++i)
    script += std::to_string(frame) + " joy 0 axis " + positions[i % 4] + "\n";
  return script;
}

// Wires the player to the synthesizer (rendering into a null device on the player's clock)
// and opens the game's first page when the main window first paints; aborts when it does not
// open.
inline void StartBundledGame(TKelvoSystem& system, TGraphics& graphics, TPlayer& player,
                             TSimulatedClock& clock, const TBundledGameDir& dir) {
  TSoundSystem& audio = static_cast<TNativeLibrary&>(*system.Natives).Sound();
  audio.UseDevice(std::make_unique<TNullAudioStream>(clock));
  player.PumpSequencerHook = [&audio] { audio.Pump(); };
  player.StopAllEffectsHook = [&audio] { audio.StopAllEffects(); };
  graphics.Screen.StartSystem = [&system, &graphics, &audio, host = dir.host] {
    audio.StartSystem();
    startSystem(system, {FromPosixPath(host + "/Usr/game.cmml")});
    startProject(system);
    graphics.Screen.FormResize(false);
    const std::string page = std::move(system.Boot.pendingPage);
    if (!system.Projects.openPage(page, false)) std::abort();
  };
  graphics.Screen.FormPaint();
}

}  // namespace kelvo::bench
