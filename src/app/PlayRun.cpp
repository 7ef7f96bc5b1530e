#include "app/PlayRun.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/Captures.h"
#include "app/MainWindow.h"
#include "app/PageChecks.h"
#include "app/PlayBoot.h"
#include "app/Player.h"
#include "app/Reloader.h"
#include "app/Timers.h"
#include "graphics/Graphics.h"
#include "natives/NativeLibrary.h"
#include "platform/AudioStream.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/GameWindow.h"
#include "platform/ImageFile.h"
#include "platform/Paths.h"
#include "platform/ShiftJis.h"
#include "platform/TerminalText.h"
#include "resources/Boot.h"
#include "resources/KelvoSystem.h"
#include "sound/MidiPlayerLink.h"
#include "sound/SoundSystem.h"

namespace kelvo {

namespace {

// The project's "title" followed by its "version", or "Kelvo System" when both are empty: the
// window's caption, in UTF-8.
std::string WindowCaption(const TPrjManager& projects) {
  const std::string caption = projects.getParam("title") + projects.getParam("version");
  return caption.empty() ? "Kelvo System" : SjisToUtf8(caption);
}

}  // namespace

TSequencerTimer::TSequencerTimer(TSoundSystem& sound, double nowMs)
    : TTimer(sound.MZ.Interval, [&sound] { sound.OnTimer(); }) {
  SetEnabled(true, nowMs);
}

int RunPlay(TKelvoSystem& system, const TPlaySettings& settings, TWindowDevices* devices) {
  TGraphics& graphics = *TGraphics::Of(system);
  TFormScr& screen = graphics.Screen;
  TSimulatedClock simulated;
  TRealClock real;
  TClock& clock = devices ? static_cast<TClock&>(real) : simulated;
  TPlayer player(system, graphics, clock);

  // Sound: the sound card and the MIDI player with a window; headless, a device that plays
  // nothing and follows the simulated clock. The frame loop, the sequencer's timer and log
  // lines pump the sequencer.
  TNativeLibrary& library = static_cast<TNativeLibrary&>(*system.Natives);
  TSoundSystem& sound = library.Sound();
  if (devices) {
    sound.UseDevice(std::move(devices->Audio));
    sound.UseMidiLink(MakeMidiPlayerLink());
  } else {
    sound.UseDevice(std::make_unique<TNullAudioStream>(simulated));
  }
  if (!settings.Wav.empty() && !sound.WriteRenderedSamplesTo(FromPosixPath(settings.Wav))) {
    std::fprintf(stderr, "kelvo: cannot write %s\n", settings.Wav.c_str());
    return 2;
  }
  player.PumpSequencerHook = [&sound] { sound.Pump(); };
  player.StopAllEffectsHook = [&sound] { sound.StopAllEffects(); };
  struct TCloseSound {
    TSoundSystem& sound;
    ~TCloseSound() { sound.CloseMainWindow(); }
  } closeSound{sound};
  TTimers timers;
  TSequencerTimer sequencerTimer(sound, clock.NowMs());
  timers.Add(sequencerTimer);

  // With a window: the main window around the game area (its menus, keys and the player's
  // own windows), the cursor, the joysticks, message boxes that wait, and closing that ends
  // the run. The natives and the system go back to the headless devices before these go.
  std::unique_ptr<TMainWindow> mainWindow;
  if (devices)
    mainWindow = std::make_unique<TMainWindow>(devices->Window, system, player,
                                               library.Input().InputBox, &sound, clock, timers);
  if (mainWindow) mainWindow->Console().ShowDetail = settings.Verbose;
  struct TRestoreHosts {
    TKelvoSystem& system;
    TNativeLibrary& library;
    Reporter::Sink reports;
    ~TRestoreHosts() {
      system.Diagnostics.SetPrintSink(nullptr);
      library.UseSystemHost(library.HeadlessHost());
      library.Input().UseCursor(library.Input().RecordedCursor);
      library.Input().UseJoysticks(library.Input().ScriptedJoysticks);
      system.Messages.SetSink(reports);
      system.Diagnostics.SetKeepAlive(nullptr);
    }
  } restoreHosts{system, library, system.Messages.CurrentSink()};
  if (mainWindow) {
    library.Input().UseJoysticks(devices->Joysticks);
    library.Input().UseCursor(*mainWindow);
    library.UseSystemHost(*mainWindow);
    mainWindow->TakeSystemMessages(restoreHosts.reports);
  }
  // A log line keeps the program alive during long work: it pumps the sequencer, and with a
  // window it handles events during the boot, blinks the busy mark and moves the splash.
  system.Diagnostics.SetKeepAlive([&sound, main = mainWindow.get()] {
    sound.Pump();
    if (main) main->KeepAlive();
  });

  // The first paint starts the system: the kernel, the default project, then the page. A
  // class source runs as the one object of an empty page; a page file (or, without one, the
  // project's main page, or with a window one the user chooses) opens as the loader window
  // opens pages.
  const bool classPage =
      !settings.Page.empty() && LowerCaseSjis(ExtractFileExt(settings.Page)) == ".kelvo";
  int failed = 0;
  screen.StartSystem = [&] {
    std::vector<std::string> args;
    if (!settings.Page.empty() && !classPage) args.push_back(settings.Page);
    if (!BootForPlay(system, sound, args)) {
      failed = 2;
      return;
    }
    screen.FormResize(false);
    if (mainWindow && mainWindow->IsClosed()) return;
    screen.ShowBusy(true);
    if (classPage) {
      if (!player.OpenClassPage(settings.Page, settings.Design)) failed = 2;
      screen.EndBusy();
      return;
    }
    const bool named = !system.Boot.pendingPage.empty();
    if (mainWindow) {
      // A page the user chose that does not compile leaves the window open with its message.
      if (!mainWindow->OpenPage(settings.Design) && named) failed = 2;
      return;
    }
    const std::string first = std::move(system.Boot.pendingPage);
    system.Boot.pendingPage.clear();
    if (named && !system.Projects.OpenPage(first, settings.Design)) failed = 2;
  };
  if (mainWindow) mainWindow->ShowLoaderWindow();
  screen.FormPaint();
  if (failed) return failed;
  if (mainWindow) mainWindow->SetCaption(WindowCaption(system.Projects));

  // Reload on save: with a window the files are looked at four times a second, headless before
  // every pass.
  std::unique_ptr<TPageChecks> checks;
  if (settings.Check) checks = std::make_unique<TPageChecks>(system);
  std::unique_ptr<TReloader> reloader;
  if (settings.Watch) {
    auto reload = [&system, &player, &settings, &checks, classPage] {
      if (classPage)
        TReloader::ReloadClassPage(system, player, settings.Page, settings.Design);
      else
        TReloader::ReloadPage(system);
      if (checks) checks->Reloaded();
    };
    reloader = std::make_unique<TReloader>(
        system, reload, [&clock] { return clock.NowMs(); }, devices ? 250 : 0);
  }
  std::unique_ptr<TPassRecording> gif;
  if (!settings.Gif.empty())
    gif = std::make_unique<TPassRecording>(settings.Gif, settings.GifFrom, settings.GifFrames);

  const int64_t frames = settings.Frames >= 0 ? settings.Frames : (devices ? -1 : kHeadlessFrames);
  if (!mainWindow) {
    size_t next = 0;
    int64_t pass = 0;
    const std::vector<TInputEvent>& events = settings.Events;
    // One pass; a script that closed the main window (System's exit) ends the run after it.
    auto headlessPass = [&] {
      ++pass;
      player.HandleEvents([&] {
        while (next < events.size() && events[next].Frame <= pass) player.Deliver(events[next++]);
      });
      if (reloader) reloader->Poll();
      simulated.Advance(TFrameLoop::kStepMs);
      timers.Tick(simulated.NowMs());
      if (settings.Design)
        player.Loop.RunDrawStep();
      else
        player.Pass();
      if (gif) gif->AfterPass(pass, screen, clock.NowMs());
      if (checks) checks->AfterPass();
      return !library.HeadlessHost().CloseRequested();
    };
    if (settings.HeadlessSession) {
      if (settings.HeadlessSession(player, headlessPass) != 0) return 1;
    } else {
      while (pass < frames && headlessPass()) {
      }
    }
  } else {
    TMainWindow& main = *mainWindow;
    for (int64_t pass = 0; !main.IsClosed() && (frames < 0 || pass < frames);) {
      // Events first; the frame loop runs when none is waiting, and then waits for the next
      // step, so an idle page does not spin. An error that escapes an event's handler goes to
      // the application error handler, and the run goes on.
      bool handled = false;
      player.HandleEvents([&] { handled = main.HandleEvents(0); });
      if (handled) continue;
      main.Tick();
      if (main.IsClosed()) break;
      if (reloader) reloader->Poll();
      if (settings.Design)
        player.Loop.RunDrawStep();
      else
        player.Pass();
      ++pass;
      if (gif) gif->AfterPass(pass, screen, clock.NowMs());
      if (checks) checks->AfterPass();
      const double wait = player.Loop.frameBase + TFrameLoop::kStepMs - clock.NowMs();
      player.HandleEvents([&] { main.HandleEvents(wait > 0 ? wait : 0); });
    }
    main.FormClose();
  }

  // A page whose placements could not be made (their initialiser did not compile) failed;
  // the outputs asked for are written all the same. Each that could not be written
  // completely is a message, and the run fails.
  int status = system.Boot.placementsFailed ? 2 : 0;
  std::string wavError;
  if (!sound.FinishRenderedSamples(wavError)) {
    std::fprintf(stderr, "kelvo: cannot write %s: %s\n", settings.Wav.c_str(), wavError.c_str());
    status = 2;
  }
  if (gif) {
    gif->Finish(clock.NowMs() + TFrameLoop::kStepMs);
    if (!gif->Failure().empty()) {
      std::fprintf(stderr, "kelvo: gif: %s\n", gif->Failure().c_str());
      status = 2;
    }
  }
  if (!settings.Screenshot.empty()) {
    try {
      WritePngFile(screen.PresentedFrame(), screen.ClientWidth(), screen.GameHeight(),
                   settings.Screenshot);
    } catch (...) {
      WriteTerminalMessage("kelvo: screenshot: ", CaughtErrorText());
      status = 2;
    }
  }
  return status;
}

}  // namespace kelvo
