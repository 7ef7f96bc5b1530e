// The web player's program: unpacks the game's pack into the program directory /kelvo, starts
// the system as a headless play run does, and then lets the browser's animation callback run
// the frame loop, with the page's keys, mouse and gamepads delivered as the native window
// delivers them, the frames shown on the canvas and the sound played through WebAudio. What
// the games write is kept below /persist, the browser's storage (pre.js).
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/PlayBoot.h"
#include "app/Player.h"
#include "app/Timers.h"
#include "graphics/Graphics.h"
#include "natives/NativeLibrary.h"
#include "platform/Clock.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/GamePack.h"
#include "platform/Paths.h"
#include "platform/ShiftJis.h"
#include "platform/TerminalText.h"
#include "platform/web/WebAudioStream.h"
#include "platform/web/WebCanvas.h"
#include "resources/Boot.h"
#include "resources/KelvoSystem.h"
#include "sound/SoundSystem.h"

// clang-format off
EM_JS(void, kelvo_set_state, (const char* state), {
  Module.kelvoState = UTF8ToString(state);
  if (Module.onKelvoState) Module.onKelvoState(Module.kelvoState);
});
// clang-format on

namespace kelvo {
namespace {

constexpr const char* kProgramDir = "/kelvo";
constexpr const char* kPackFile = "/game.kelvopack";
// The pack's entry that names the page to open, when it is not the project's main page.
constexpr const char* kStartEntry = "start.txt";

// Everything of a run, alive from main to the closing of the page.
struct TWebRun {
  std::unique_ptr<TKelvoSystem> System;
  TRealClock Clock;
  std::unique_ptr<TPlayer> Player;
  TTimers Timers;
  std::unique_ptr<TTimer> SequencerTimer;
  TWebCanvas Canvas;
  bool Started = false;
};

TWebRun* gRun = nullptr;  // the one run of the page: the browser's callbacks find it here

void Deliver(const TInputEvent& event) {
  if (!gRun || !gRun->Started) return;
  gRun->Player->HandleEvents([&] { gRun->Player->Deliver(event); });
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void*) {
  // The page's key codes are the Windows virtual-key codes for the keys games read.
  const int key = static_cast<int>(e->keyCode);
  if (key <= 0 || key > 255) return EM_FALSE;
  if (type == EMSCRIPTEN_EVENT_KEYDOWN && e->repeat) return EM_TRUE;
  TInputEvent event;
  event.Kind =
      type == EMSCRIPTEN_EVENT_KEYDOWN ? TInputEvent::TKind::KeyDown : TInputEvent::TKind::KeyUp;
  event.Key = key;
  Deliver(event);
  // The page does not scroll or leave for the game's keys; the browser keeps its own chords.
  return (e->ctrlKey || e->metaKey || e->altKey) ? EM_FALSE : EM_TRUE;
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*) {
  TInputEvent event;
  event.Kind = type == EMSCRIPTEN_EVENT_MOUSEDOWN ? TInputEvent::TKind::MouseDown
               : type == EMSCRIPTEN_EVENT_MOUSEUP ? TInputEvent::TKind::MouseUp
                                                  : TInputEvent::TKind::MouseMove;
  if (event.Kind != TInputEvent::TKind::MouseMove && e->button != 0 && e->button != 2)
    return EM_FALSE;
  event.Right = e->button == 2 && event.Kind != TInputEvent::TKind::MouseMove;
  gRun->Canvas.ToPicture(e->targetX, e->targetY, event.X, event.Y);
  Deliver(event);
  return EM_TRUE;
}

// Gamepads 0 and 1 as joysticks 0 and 1: the first two axes as the stick, the buttons.
void PollGamepads() {
  if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
  const int count = std::min(emscripten_get_num_gamepads(), 2);
  for (int pad = 0; pad < count; ++pad) {
    EmscriptenGamepadEvent state;
    if (emscripten_get_gamepad_status(pad, &state) != EMSCRIPTEN_RESULT_SUCCESS || !state.connected)
      continue;
    auto scale = [](double axis) {
      return static_cast<int32_t>(std::clamp((axis + 1) * 32767.5, 0.0, 65535.0));
    };
    TInputEvent axis;
    axis.Kind = TInputEvent::TKind::JoyAxis;
    axis.Joy = pad;
    axis.X = state.numAxes > 0 ? scale(state.axis[0]) : 32768;
    axis.Y = state.numAxes > 1 ? scale(state.axis[1]) : 32768;
    Deliver(axis);
    for (int b = 0; b < std::min(state.numButtons, 32); ++b) {
      TInputEvent button;
      button.Kind = state.digitalButton[b] ? TInputEvent::TKind::JoyButtonDown
                                           : TInputEvent::TKind::JoyButtonUp;
      button.Joy = pad;
      button.Key = b;
      Deliver(button);
    }
  }
}

// One animation frame: the timers, one frame-loop pass (it keeps the 17 ms step itself,
// catching up or skipping drawing as in a window), the frame shown.
void Frame() {
  TWebRun& run = *gRun;
  PollGamepads();
  run.Timers.Tick(run.Clock.NowMs());
  run.Player->HandleEvents([&] { run.Player->Pass(); });
  TFormScr& screen = TGraphics::Of(*run.System)->Screen;
  run.Canvas.Present(screen.PresentedFrame(), screen.ClientWidth(), screen.GameHeight());
}

// The page to open: the pack's start entry, or none for the project's main page.
std::string StartPage() {
  const std::string named = std::string(kProgramDir) + "/" + kStartEntry;
  std::optional<std::string> page = ReadFileBytes(named, kMaxPackPathBytes);
  if (!page) return {};
  while (!page->empty() && (page->back() == '\n' || page->back() == '\r')) page->pop_back();
  if (!PackPathAllowed(*page)) return {};
  return FromPosixPath(std::string(kProgramDir) + "/" + *page);
}

bool Unpack() {
  try {
    std::optional<std::string> pack = ReadFileBytes(kPackFile);
    if (!pack) throw EGamePackError("the game's pack did not arrive");
    std::vector<TPackEntry> entries = ReadGamePack(*pack);
    pack.reset();
    std::remove(kPackFile);
    std::filesystem::create_directories(kProgramDir);
    UnpackGamePack(entries, kProgramDir);
  } catch (...) {
    WriteTerminalMessage("kelvo: the game cannot start: ", CaughtErrorText());
    return false;
  }
  // The font files travel in the pack; the face table finds them where they are installed.
  // clang-format off
  EM_ASM({
    FS.mkdirTree('/usr/share/fonts/opentype');
    if (FS.analyzePath('/kelvo/fonts').exists)
      FS.symlink('/kelvo/fonts', '/usr/share/fonts/opentype/ipafont-gothic');
  });
  // clang-format on
  return true;
}

int Start() {
  if (!Unpack()) return 2;
  // The games' files and the settings go to the user's folder, which the browser keeps.
  setenv("KELVO_USER_FOLDERS", "1", 1);
  setenv("XDG_CONFIG_HOME", "/persist", 1);
  setenv("XDG_CACHE_HOME", "/tmp/cache", 1);

  gRun = new TWebRun;
  TWebRun& run = *gRun;
  run.System = std::make_unique<TKelvoSystem>(FromPosixPath(kProgramDir));
  // Every line the game logs, and its message boxes, go to the browser's console.
  run.System->Messages.SetSink([toConsole = TerminalReportSink([](const std::string& utf8) {
                                  std::printf("%s\n", utf8.c_str());
                                  std::fflush(stdout);
                                })](const TReport& report) {
    if (!report.Detail) toConsole(report);
  });
  InstallGraphics(*run.System);
  InstallNativeLibrary(*run.System);
  TKelvoSystem& system = *run.System;
  TGraphics& graphics = *TGraphics::Of(system);
  run.Player = std::make_unique<TPlayer>(system, graphics, run.Clock);
  TPlayer& player = *run.Player;

  TNativeLibrary& library = static_cast<TNativeLibrary&>(*system.Natives);
  TSoundSystem& sound = library.Sound();
  sound.UseDevice(MakeWebAudioStream(run.Clock));
  player.PumpSequencerHook = [&sound] { sound.Pump(); };
  player.StopAllEffectsHook = [&sound] { sound.StopAllEffects(); };
  run.SequencerTimer = std::make_unique<TTimer>(sound.MZ.Interval, [&sound] { sound.OnTimer(); });
  run.SequencerTimer->SetEnabled(true, run.Clock.NowMs());
  run.Timers.Add(*run.SequencerTimer);
  system.Diagnostics.SetKeepAlive([&sound] { sound.Pump(); });

  // The first paint starts the system: the tones, the kernel, the project, the page.
  const std::string page = StartPage();
  int failed = 0;
  TFormScr& screen = graphics.Screen;
  screen.StartSystem = [&] {
    std::vector<std::string> args;
    if (!page.empty()) args.push_back(page);
    if (!BootForPlay(system, sound, args)) {
      failed = 2;
      return;
    }
    screen.FormResize(false);
    screen.ShowBusy(true);
    const std::string first = std::move(system.Boot.pendingPage);
    system.Boot.pendingPage.clear();
    if (!first.empty() && !system.Projects.OpenPage(first, false)) failed = 2;
  };
  screen.FormPaint();
  if (failed) return failed;
  const std::string caption =
      system.Projects.getParam("title") + system.Projects.getParam("version");
  run.Canvas.SetTitle(caption.empty() ? "Kelvo System" : SjisToUtf8(caption));

  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, OnKey);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, OnKey);
  emscripten_set_mousedown_callback("#canvas", nullptr, true, OnMouse);
  emscripten_set_mouseup_callback("#canvas", nullptr, true, OnMouse);
  emscripten_set_mousemove_callback("#canvas", nullptr, true, OnMouse);
  run.Started = true;
  return 0;
}

}  // namespace
}  // namespace kelvo

int main() {
  std::fprintf(stderr,
               "kelvo: the browser has no MIDI player and opens no other programs: "
               "MIDI music is silent, and a game's requests to open files are only noted here\n");
  int status = 2;
  try {
    status = kelvo::Start();
  } catch (...) {
    kelvo::WriteTerminalMessage("kelvo: the game cannot start: ", kelvo::CaughtErrorText());
  }
  if (status != 0) {
    kelvo_set_state("failed");
    return status;
  }
  kelvo_set_state("running");
  emscripten_set_main_loop(kelvo::Frame, 0, false);
  return 0;
}
