// kelvo [options] [PAGE]: play a page (or a class source as the one object of an empty page),
// with a window or headless. The run itself is app/PlayRun; here the options are read, the
// system made, and for a window run the SDL window and its devices; the log and the analyzer's
// table outlive the run, so that the lines of the system's teardown reach them too.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "app/PlayRun.h"
#include "cli/CommandSystem.h"
#include "cli/Commands.h"
#include "cli/ProfileOutput.h"
#include "cli/SourceFile.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/TerminalText.h"
#include "platform/sdl/SdlAudioStream.h"
#include "platform/sdl/SdlJoysticks.h"
#include "platform/sdl/SdlWindow.h"
#include "resources/KelvoSystem.h"

namespace kelvo::cli {

namespace {

// The file of --log (or standard output): every line written is checked, and the first
// failure (a full disk) is kept for the end of the run. A reader that went away from standard
// output (a closed pipe) only ends the log.
class TLogOutput {
 public:
  TLogOutput(std::FILE* file, std::string name) : file_(file), name_(std::move(name)) {}
  ~TLogOutput() {
    if (file_ && file_ != stdout) std::fclose(file_);
  }
  // One line of UTF-8 text, given without its line end.
  void WriteLine(const std::string& utf8) {
    if (error_ != 0 || closed_) return;
    const std::string line = utf8 + "\n";
    errno = 0;
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size()) NoteError();
  }
  // Flushes (and closes a file). False, after a message on standard error, when lines were
  // lost.
  bool Finish() {
    if (error_ == 0 && !closed_) {
      errno = 0;
      if (std::fflush(file_) != 0) NoteError();
    }
    if (file_ != stdout) {
      errno = 0;
      if (std::fclose(file_) != 0 && error_ == 0) error_ = errno != 0 ? errno : EIO;
      file_ = nullptr;
    }
    if (error_ == 0) return true;
    std::fprintf(stderr, "kelvo: cannot write the log %s: %s\n", name_.c_str(),
                 std::strerror(error_));
    return false;
  }

 private:
  void NoteError() {
    if (file_ == stdout && errno == EPIPE)
      closed_ = true;
    else if (error_ == 0)
      error_ = errno != 0 ? errno : EIO;
  }
  std::FILE* file_;
  std::string name_;
  int error_ = 0;
  bool closed_ = false;
};

// The run on a system of its own: headless, or in the window of the program.
int Play(const TOptions& options, const TPlayOptions& play, TPlaySettings& settings,
         TLogOutput* log) {
  std::unique_ptr<TKelvoSystem> system = CreateCommandSystem(options);
  TProfileOutput profile(system->Tm1, play.Profile);
  if (log) {
    Reporter::Sink toLog =
        TerminalReportSink([log](const std::string& line) { log->WriteLine(line); });
    system->Messages.SetSink([toLog, verbose = play.Verbose](const TReport& report) {
      if (verbose || !report.Detail) toLog(report);
    });
  }
  if (play.Debug) {
    settings.HeadlessSession = [&system](TPlayer& player, const std::function<bool()>& pass) {
      return RunDebugSession(*system, player, pass);
    };
  }
  int status;
  if (play.Headless) {
    status = kelvo::RunPlay(*system, settings, nullptr);
  } else {
    std::string error;
    std::unique_ptr<TGameWindow> window = CreateSdlWindow(play.Scale, play.Fullscreen, error);
    if (!window) {
      std::fprintf(
          stderr, "kelvo: %s\n",
          error == kNoDisplayMessage ? error.c_str() : ("cannot open a window: " + error).c_str());
      return 2;
    }
    std::unique_ptr<TJoystickSource> joysticks = MakeSdlJoysticks();
    TWindowDevices devices{*window, MakeSdlAudioStream(), *joysticks};
    status = kelvo::RunPlay(*system, settings, &devices);
  }
  if (!profile.Write()) status = 2;
  return status;
}

}  // namespace

int RunPlay(const TOptions& options, const TPlayOptions& play, const char* page) {
  TPlaySettings settings;
  settings.Headless = play.Headless;
  settings.Frames = play.Frames;
  settings.Design = play.Design;
  settings.Wav = play.Wav;
  settings.Verbose = play.Verbose;
  settings.Watch = play.Watch < 0 ? !play.Headless : play.Watch == 1;
  settings.Check = play.Check || !play.Headless;
  settings.GifFrom = play.GifFrom;
  settings.GifFrames = play.GifFrames;
  if (!play.Input.empty()) {
    std::string script;
    if (!ReadSourceFile("play", play.Input.c_str(), script)) return 2;
    try {
      settings.Events =
          ParseInputScript(script, std::filesystem::absolute(play.Input).parent_path().string());
    } catch (...) {
      WriteTerminalMessage("kelvo: " + play.Input + ": ", CaughtErrorText());
      return 2;
    }
  }
  std::unique_ptr<TLogOutput> log;
  if (!play.Log.empty()) {
    std::FILE* file = play.Log == "-" ? stdout : std::fopen(play.Log.c_str(), "w");
    if (!file) {
      std::perror(("kelvo: " + play.Log).c_str());
      return 2;
    }
    log = std::make_unique<TLogOutput>(file, play.Log == "-" ? "(standard output)" : play.Log);
  }
  // The start makes the program directory, and then the page's folder, the current directory.
  if (page) settings.Page = ResolvePath(FromPosixPath(page), CurrentDir());
  if (!play.Screenshot.empty())
    settings.Screenshot = std::filesystem::absolute(play.Screenshot).string();
  if (!play.Gif.empty()) settings.Gif = std::filesystem::absolute(play.Gif).string();

  int status = Play(options, play, settings, log.get());
  if (log && !log->Finish()) status = 2;
  std::fflush(stdout);
  return status;
}

}  // namespace kelvo::cli
