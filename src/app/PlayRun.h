#pragma once
// A play run, with a window or headless: the player over a system, the sound, the first paint
// that starts the system (kernel, default project, first page), the frame-loop passes with
// the sequencer's timer and the log line's keep-alive, and at the end the screenshot. A
// window run adds the main window (menus, keys, the player's own windows), the loader's splash,
// message boxes that wait, and the devices of the window the program made.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/InputScript.h"
#include "app/Timers.h"

namespace kelvo {

class TAudioStream;
class TGameWindow;
class TJoystickSource;
class TKelvoSystem;
class TPlayer;
class TSoundSystem;

// The sequencer's timer: every MZ.Interval (50) ms of the run's clock it pumps the music,
// whatever the frame loop does (paused, designing, after a failed pass, during a long load),
// so the sound card never replays its last half second.
class TSequencerTimer : public TTimer {
 public:
  // On from `nowMs`.
  TSequencerTimer(TSoundSystem& sound, double nowMs);
};

struct TPlaySettings {
  // The page to open (a system path): a page file, or a class source FILE.kelvo to run as the
  // one object of an empty page; empty for the project's main page.
  std::string Page;
  bool Headless = false;
  int64_t Frames = -1;  // passes before the run stops; -1: 60 headless, else until closed
  std::vector<TInputEvent> Events;  // scripted input (headless)
  std::string Wav;                  // a host path: every sample the synthesizer renders
  std::string Screenshot;           // a host path: the last presented frame as a PNG
  // A host path: a GIF of the passes GifFrom, GifFrom + 1, … (GifFrames of them; -1: to the
  // end of the run).
  std::string Gif;
  int64_t GifFrom = 1;
  int64_t GifFrames = -1;
  // Reload on save: the game's files are looked at four times a second with a window, before
  // every pass headless.
  bool Watch = false;
  // The checker's warnings of each page, in the log once it has started (app/PageChecks.h).
  bool Check = false;
  bool Design = false;
  bool Verbose = false;  // the console shows the system's progress in detail
  // When set, a headless run hands its passes to this session (kelvo debug) instead of
  // running Frames of them: it calls `pass` for each pass, which is false once a script closed
  // the main window. A session that returns non-zero ends the run with status 1.
  std::function<int(TPlayer& player, const std::function<bool()>& pass)> HeadlessSession;
};

// What a window run plays on: the program's window, its sound card and its joysticks.
struct TWindowDevices {
  TGameWindow& Window;
  std::unique_ptr<TAudioStream> Audio;
  TJoystickSource& Joysticks;
};

// The passes of a headless run when no count is given.
inline constexpr int64_t kHeadlessFrames = 60;

// Plays on the system (its natives and graphics installed, not booted), with the window
// devices, or headless when `devices` is null. 0, or 2 when the page could not be loaded, its
// classes did not compile or an output (the WAV, the GIF, the screenshot) could not be written
// completely (messages on standard error).
int RunPlay(TKelvoSystem& system, const TPlaySettings& settings, TWindowDevices* devices);

}  // namespace kelvo
