// kelvo [options] [PAGE]: play a page (or a class source as the one object of an empty page),
// with a window or headless.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/InputScript.h"
#include "app/MainWindow.h"
#include "app/Captures.h"
#include "app/Player.h"
#include "app/Reloader.h"
#include "cli/CommandSystem.h"
#include "cli/Commands.h"
#include "cli/ProfileOutput.h"
#include "cli/SourceFile.h"
#include "graphics/Graphics.h"
#include "natives/NativeLibrary.h"
#include "platform/Files.h"
#include "platform/ImageFile.h"
#include "platform/Paths.h"
#include "platform/ShiftJis.h"
#include "platform/sdl/SdlAudioStream.h"
#include "platform/sdl/SdlJoysticks.h"
#include "platform/sdl/SdlWindow.h"
#include "resources/Boot.h"
#include "resources/KelvoSystem.h"
#include "sound/MidiPlayerLink.h"
#include "sound/SoundSystem.h"

namespace kelvo::cli {

namespace {

constexpr int64_t kHeadlessFrames = 60;

// The file of --log (or standard output): every line written is checked, and the first
// failure (a full disk) is kept for the end of the run. A reader that went away from standard
// output (a closed pipe) only ends the log.
class TLogOutput {
 public:
  TLogOutput(std::FILE* file, std::string name) : file_(file), name_(std::move(name)) {}
  ~TLogOutput() {
    if (file_ && file_ != stdout) std::fclose(file_);
  }
  void WriteLine(const std::string& sjis) {
    if (error_ != 0 || closed_) return;
    const std::string line = SjisToUtf8(sjis) + "\n";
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
    if (file_ == stdout && errno == EPIPE) closed_ = true;
    else if (error_ == 0) error_ = errno != 0 ? errno : EIO;
  }
  std::FILE* file_;
  std::string name_;
  int error_ = 0;
  bool closed_ = false;
};

// The project's "title" followed by its "version", or "Kelvo System" when both are empty.
std::string WindowCaption(const TPrjManager& projects) {
  const std::string caption = projects.getParam("title") + projects.getParam("version");
  return caption.empty() ? "Kelvo System" : SjisToUtf8(caption);
}

// The run itself, from the system's start to its end; the log outlives it, so that the lines
// of the system's teardown reach it too.
int Play(const TOptions& options, const TPlayOptions& play, const char* page,
         const std::vector<TInputEvent>& events, TLogOutput* log) {
  std::unique_ptr<TKelvoSystem> system = CreateCommandSystem(options);
  TProfileOutput profile(system->Tm1, play.Profile);
  if (log) system->Messages.SetLogLineSink([log](const std::string& text) { log->WriteLine(text); });
  TGraphics& graphics = *TGraphics::Of(*system);
  TFormScr& screen = graphics.Screen;

  std::unique_ptr<TGameWindow> window;
  if (!play.Headless) {
    std::string error;
    window = CreateSdlWindow(play.Scale, play.Fullscreen, error);
    if (!window) {
      std::fprintf(stderr, "kelvo: no window: %s (--headless runs without one)\n", error.c_str());
      return 2;
    }
  }

  TSimulatedClock simulated;
  TRealClock real;
  TClock& clock = play.Headless ? static_cast<TClock&>(simulated) : real;
  TPlayer player(*system, graphics, clock);

  // Sound: the sound card and the MIDI player with a window; headless, a device that plays
  // nothing and follows the simulated clock. The frame loop pumps the sequencer.
  TNativeLibrary& library = static_cast<TNativeLibrary&>(*system->Natives);
  TSoundSystem& sound = library.Sound();
  if (window) {
    sound.UseDevice(MakeSdlAudioStream());
    sound.UseMidiLink(MakeMidiPlayerLink());
  } else {
    sound.UseDevice(std::make_unique<TNullAudioStream>(simulated));
  }
  if (!play.Wav.empty() && !sound.WriteRenderedSamplesTo(FromPosixPath(play.Wav))) {
    std::fprintf(stderr, "kelvo: cannot write %s\n", play.Wav.c_str());
    return 2;
  }
  player.PumpSequencerHook = [&sound] { sound.Pump(); };
  player.StopAllEffectsHook = [&sound] { sound.StopAllEffects(); };
  struct TCloseSound {
    TSoundSystem& sound;
    ~TCloseSound() { sound.CloseMainWindow(); }
  } closeSound{sound};

  // With a window: the menu and status bars around the game area, the input box's window,
  // the cursor, the joysticks, and closing that ends the run. The natives go back to the
  // headless devices before these go.
  std::unique_ptr<TJoystickSource> joysticks;
  std::unique_ptr<TMainWindow> mainWindow;
  struct TRestoreHosts {
    TNativeLibrary& library;
    ~TRestoreHosts() {
      library.UseSystemHost(library.HeadlessHost());
      library.Input().UseCursor(library.Input().RecordedCursor);
      library.Input().UseJoysticks(library.Input().ScriptedJoysticks);
    }
  } restoreHosts{library};
  if (window) {
    joysticks = MakeSdlJoysticks();
    mainWindow = std::make_unique<TMainWindow>(*window, *system, player,
                                               library.Input().InputBox, &sound);
    library.Input().UseJoysticks(*joysticks);
    library.Input().UseCursor(*mainWindow);
    library.UseSystemHost(*mainWindow);
  }

  // The first paint starts the system: the kernel, the default project, then the page. A
  // class source runs as the one object of an empty page; a page file (or, without one, the
  // project's main page) opens as the loader window opens pages.
  const std::string systemPath = page ? ResolvePath(FromPosixPath(page), CurrentDir()) : "";
  const bool classPage = page && LowerCaseSjis(ExtractFileExt(systemPath)) == ".kelvo";
  // The start makes the program directory, and then the page's folder, the current directory.
  const std::string screenshot =
      play.Screenshot.empty() ? "" : std::filesystem::absolute(play.Screenshot).string();
  int failed = 0;
  screen.StartSystem = [&] {
    try {
      sound.StartSystem();  // the tone table comes before the kernel
    } catch (const std::exception& e) {
      // Without a tone table the game runs without music.
      std::fprintf(stderr, "kelvo: %s\n", SjisToUtf8(e.what()).c_str());
    }
    std::vector<std::string> args;
    if (page && !classPage) args.push_back(systemPath);
    startSystem(*system, args);
    try {
      startProject(*system);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "kelvo: the kernel did not boot: %s\n", SjisToUtf8(e.what()).c_str());
      system->Boot.Booting = false;
      failed = 2;
      return;
    }
    screen.FormResize(false);
    screen.ShowBusy(true);
    if (classPage) {
      if (!player.OpenClassPage(systemPath, play.Design)) failed = 2;
      screen.EndBusy();
      return;
    }
    const std::string first = std::move(system->Boot.pendingPage);
    system->Boot.pendingPage.clear();
    if (!first.empty() && !system->Projects.openPage(first, play.Design)) failed = 2;
  };
  screen.FormPaint();
  if (failed) return failed;
  if (window) window->SetCaption(WindowCaption(system->Projects));

  // Reload on save: with a window the files are looked at four times a second, headless before
  // every pass.
  std::unique_ptr<TReloader> reloader;
  if (play.Watch < 0 ? !play.Headless : play.Watch == 1) {
    auto reload = [&, classPage] {
      if (classPage) TReloader::ReloadClassPage(*system, player, systemPath, play.Design);
      else TReloader::ReloadPage(*system);
    };
    reloader = std::make_unique<TReloader>(*system, reload, [&clock] { return clock.NowMs(); },
                                           play.Headless ? 0 : 250);
  }

  std::unique_ptr<TPassRecording> gif;
  if (!play.Gif.empty())
    gif = std::make_unique<TPassRecording>(std::filesystem::absolute(play.Gif).string(),
                                           play.GifFrom, play.GifFrames);

  const int64_t frames = play.Frames >= 0 ? play.Frames : (play.Headless ? kHeadlessFrames : -1);
  if (play.Headless) {
    size_t next = 0;
    int64_t pass = 0;
    // One pass; a script that closed the main window (System's exit) ends the run after it.
    auto headlessPass = [&] {
      ++pass;
      while (next < events.size() && events[next].Frame <= pass) player.Deliver(events[next++]);
      if (reloader) reloader->Poll();
      simulated.Advance(TFrameLoop::kStepMs);
      if (play.Design) player.Loop.RunDrawStep();
      else player.Pass();
      if (gif) gif->AfterPass(pass, screen, clock.NowMs());
      return !library.HeadlessHost().CloseRequested();
    };
    if (play.Debug) {
      if (RunDebugSession(*system, player, headlessPass) != 0) return 1;
    } else {
      while (pass < frames && headlessPass()) {
      }
    }
  } else {
    TMainWindow& input = *mainWindow;
    for (int64_t pass = 0; !input.IsClosed() && (frames < 0 || pass < frames);) {
      // Events first; the frame loop runs when none is waiting, and then waits for the next
      // step, so an idle page does not spin.
      input.SyncDialogs();
      if (window->PumpEvents(input, 0)) continue;
      if (reloader) reloader->Poll();
      if (play.Design) player.Loop.RunDrawStep();
      else player.Pass();
      ++pass;
      if (gif) gif->AfterPass(pass, screen, clock.NowMs());
      const double wait = player.Loop.frameBase + TFrameLoop::kStepMs - clock.NowMs();
      window->PumpEvents(input, wait > 0 ? wait : 0);
    }
  }

  // The outputs asked for: each that could not be written completely is a message, and the
  // run fails.
  int status = 0;
  std::string wavError;
  if (!sound.FinishRenderedSamples(wavError)) {
    std::fprintf(stderr, "kelvo: cannot write %s: %s\n", play.Wav.c_str(), wavError.c_str());
    status = 2;
  }
  if (gif) {
    gif->Finish(clock.NowMs() + TFrameLoop::kStepMs);
    if (!gif->Failure().empty()) {
      std::fprintf(stderr, "kelvo: gif: %s\n", gif->Failure().c_str());
      status = 2;
    }
  }
  if (!screenshot.empty()) {
    try {
      WritePngFile(screen.PresentedFrame(), screen.ClientWidth(), screen.GameHeight(),
                   screenshot);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "kelvo: screenshot: %s\n", SjisToUtf8(e.what()).c_str());
      status = 2;
    }
  }
  if (!profile.Write()) status = 2;
  return status;
}

}  // namespace

int RunPlay(const TOptions& options, const TPlayOptions& play, const char* page) {
  std::vector<TInputEvent> events;
  if (!play.Input.empty()) {
    std::string script;
    if (!ReadSourceFile("play", play.Input.c_str(), script)) return 2;
    try {
      events = ParseInputScript(script, std::filesystem::absolute(play.Input).parent_path().string());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "kelvo: %s: %s\n", play.Input.c_str(), e.what());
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
  int status = Play(options, play, page, events, log.get());
  if (log && !log->Finish()) status = 2;
  std::fflush(stdout);
  return status;
}

}  // namespace kelvo::cli
