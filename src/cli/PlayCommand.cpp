// kelvo [options] [PAGE]: play a page (or a class source as the one object of an empty page),
// with a window or headless. The run itself is app/PlayRun; here the options are read, the
// system made, and for a window run the SDL window and its devices.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "app/PlayRun.h"
#include "cli/CommandSystem.h"
#include "cli/Commands.h"
#include "cli/SourceFile.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/sdl/SdlAudioStream.h"
#include "platform/sdl/SdlJoysticks.h"
#include "platform/sdl/SdlWindow.h"
#include "resources/KelvoSystem.h"

namespace kelvo::cli {

int RunPlay(const TOptions& options, const TPlayOptions& play, const char* page) {
  TPlaySettings settings;
  settings.Headless = play.Headless;
  settings.Frames = play.Frames;
  settings.Design = play.Design;
  settings.Wav = play.Wav;
  if (!play.Input.empty()) {
    std::string script;
    if (!ReadSourceFile("play", play.Input.c_str(), script)) return 2;
    try {
      settings.Events = ParseInputScript(script);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "kelvo: %s: %s\n", play.Input.c_str(), e.what());
      return 2;
    }
  }
  std::FILE* log = nullptr;
  if (!play.Log.empty()) {
    log = play.Log == "-" ? stdout : std::fopen(play.Log.c_str(), "w");
    if (!log) {
      std::perror(("kelvo: " + play.Log).c_str());
      return 2;
    }
  }
  struct TCloseLog {
    std::FILE* f;
    ~TCloseLog() {
      if (f && f != stdout) std::fclose(f);
    }
  } closeLog{log};
  // The start makes the program directory, and then the page's folder, the current directory.
  if (page) settings.Page = ResolvePath(FromPosixPath(page), CurrentDir());
  if (!play.Screenshot.empty())
    settings.Screenshot = std::filesystem::absolute(play.Screenshot).string();

  std::unique_ptr<TKelvoSystem> system = CreateCommandSystem(options);
  if (log) system->Messages.SetLogLineSink([log](const std::string& text) { WriteUtf8Line(log, text); });
  if (play.Headless) return kelvo::RunPlay(*system, settings, nullptr);

  std::string error;
  std::unique_ptr<TGameWindow> window = CreateSdlWindow(play.Scale, play.Fullscreen, error);
  if (!window) {
    std::fprintf(stderr, "kelvo: %s\n",
                 error == kNoDisplayMessage ? error.c_str()
                                            : ("cannot open a window: " + error).c_str());
    return 2;
  }
  std::unique_ptr<TJoystickSource> joysticks = MakeSdlJoysticks();
  TWindowDevices devices{*window, MakeSdlAudioStream(), *joysticks};
  return kelvo::RunPlay(*system, settings, &devices);
}

}  // namespace kelvo::cli
