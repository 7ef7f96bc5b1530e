#pragma once
// The sound state of the player with the sequencer `MZ`: what the SoundEffect, BGM
// and MediaPlayer natives do, the Sound option of the menu and the close of the main window.
//
// Effects reach scripts as integer handles of the host registry (never addresses): a handle
// finds its effect only while the effect is loaded, so a stale handle, a made-up number or the
// handle of another kind of host object plays nothing.
//
// The native library owns one (TNativeLibrary::Sound()). What the player around it does:
// - the device: UseDevice(MakeSdlAudioStream()) in a window run; in headless runs a
//   TNullAudioStream on the simulated clock (44100 x elapsed ms / 1000);
// - the MIDI player: UseMidiLink(MakeMidiPlayerLink()) (sound/MidiPlayerLink.h);
// - the system start (first paint): StartSystem();
// - Pump() from the frame loop (after the steps of a pass, unless the pass failed) and from the
//   log line's keep-alive hook, and OnTimer() every MZ.Interval ms from the run's loops;
// - the frame loop's StopGame: StopAllEffects(); the Sound menu item: SetSoundEnabled(on);
//   closing the main window: CloseMainWindow(); `--wav FILE`: WriteRenderedSamplesTo(FILE).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AudioStream.h"
#include "platform/Clock.h"
#include "sound/MidiLink.h"
#include "sound/Sorvala.h"
#include "sound/WavWriter.h"
#include "vm/HostObject.h"

namespace kelvo {

// A loaded effect as the host registry knows it.
class TEffectHandle : public THostObject {
 public:
  TEffectHandle(THostRegistry& hosts, const TWavLoader& effect)
      : THostObject(hosts, THostKind::Other), Effect(effect) {}
  std::string HostClassName() const override { return "TWavLoader"; }
  const TWavLoader& Effect;
};

class TSoundSystem {
 public:
  enum : int32_t { kBgmNone = 0, kBgmSequencer = 1, kBgmMidi = 2 };
  // The player program the ".mid" music starts, in the program directory.
  static constexpr const char* kMidiPlayerName = "kelvo-midiplay";

  // Until UseDevice, the output is a null device whose clock never moves (nothing plays), and
  // there is no MIDI player. The sequencer is set up as the main window sets it up: ring length
  // 20000, effect delay 1000.
  TSoundSystem(THostRegistry& hosts, std::string programDir);
  ~TSoundSystem();
  TSoundSystem(const TSoundSystem&) = delete;
  TSoundSystem& operator=(const TSoundSystem&) = delete;

  // Plays through this device from now on (the output is closed first; the next play opens it).
  void UseDevice(std::unique_ptr<TAudioStream> device);
  void UseMidiLink(std::unique_ptr<TMidiLink> link);

  // The sound part of the system start: enables the timer, loads the program
  // directory's tones.wdt (a missing or short file raises its I/O error), then PlaySong and
  // RunOutput(false) install the timer handler and leave the device closed until the first
  // sound is wanted.
  void StartSystem();

  // SoundEffect _n_loadSE: a non-zero handle of the loaded effect, 0 when the file is missing
  // or did not load (a file that is not a regular file is not read, and LogLine says so).
  uint32_t LoadEffect(std::string_view path);
  // SoundEffect _n_play.
  void PlayEffect(uint32_t handle);
  // The effect of a handle, or nullptr.
  const TWavLoader* EffectOf(uint32_t handle) const;
  // BGM _n_play; `loop` is the second argument when one was passed.
  void PlayBgm(std::string_view path, std::optional<bool> loop);
  // MediaPlayer _n_stop (and the Sound option turned off).
  void StopMusic();
  // MediaPlayer _n_freeAllSE: every handle becomes invalid.
  void FreeAllEffects();
  // The frame loop's StopGame: every effect channel falls silent; the effects stay
  // loaded.
  void StopAllEffects() { MZ.Synth().StopEffects(); }
  // MediaPlayer _n_setEnable.
  uint8_t SetOutput(bool on) { return MZ.RunOutput(on); }
  // The Sound item of the Options menu.
  void SetSoundEnabled(bool on);
  // The main window closes: the MIDI player is told to exit.
  void CloseMainWindow() { midi_->SendPlayerCommand("exit", false); }
  // `--wav FILE`: every sample the synthesizer renders from now on is written to the file (a
  // system path), which is a complete WAV file after each Pump. False when it cannot be made.
  bool WriteRenderedSamplesTo(std::string_view path);
  // Ends that file: false when anything could not be written (`error` says why); true also
  // when no file was being written.
  bool FinishRenderedSamples(std::string& error);

  // From the frame loop, the log line and the sequencer's timer.
  void Pump() {
    MZ.Pump();
    if (wav_.IsOpen()) wav_.Flush();
  }
  // The sequencer's timer, every MZ.Interval ms whatever the frame loop does: pumps while the
  // timer is enabled and a song has installed its handler.
  void OnTimer() {
    if (MZ.TimerEnabled && MZ.PumpInstalled()) Pump();
  }

  // Receives the line for a sound file that is refused unread (a pipe or a device named as
  // an effect or an instrument); may be empty.
  std::function<void(const std::string&)> LogLine;

  bool SoundEnabled = true;
  int32_t BgmKind = kBgmNone;
  bool BgmLoop = false;
  // The MIDI player's path once it has been started.
  std::string MidiPlayerPath;

 private:
  // Whether the file (which exists) is a regular file; LogLine tells when it is not.
  bool RegularOrTold(std::string_view path);

  THostRegistry& hosts_;
  std::string programDir_;
  TSimulatedClock stillClock_;
  std::unique_ptr<TAudioStream> device_;
  std::unique_ptr<TMidiLink> midi_;
  std::vector<std::unique_ptr<TEffectHandle>> handles_;
  TWavFileWriter wav_;

 public:
  TSorvala MZ;
};

}  // namespace kelvo
