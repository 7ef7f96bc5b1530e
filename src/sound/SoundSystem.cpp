/*
 * Keeps the player's sound state around the sequencer MZ. The constructor wires MZ to a silent
 * device, UseDevice swaps in a real one, and StartSystem loads the tones and starts the timer.
 * Loaded effects get TEffectHandle entries in handles_, whose host handles scripts pass back to
 * play them. BgmKind records whether StopMusic must stop the song player or the MIDI player.
 */
#include "sound/SoundSystem.h"

#include "platform/Files.h"
#include "platform/Paths.h"

namespace kelvo {

// MZ is declared after device_ and programDir_, so both are already built when MZ's constructor
// takes them.
TSoundSystem::TSoundSystem(THostRegistry& hosts, std::string programDir)
    : hosts_(hosts),
      programDir_(std::move(programDir)),
      device_(std::make_unique<TNullAudioStream>(stillClock_)),
      midi_(std::make_unique<TNullMidiLink>()),
      MZ(*device_, programDir_, false) {
  MZ.SetBufferSize(20000);
  MZ.SetDelay(1000);
  MZ.Synth().FileRefused = [this](const std::string& text) {
    if (LogLine) LogLine(text);
  };
}

TSoundSystem::~TSoundSystem() {
  // The sink is cleared first so no rendered samples reach wav_ while it closes. handles_ hold
  // references to MZ's effects, so they are dropped before FreeAllWavs.
  MZ.Synth().PlayedSink = nullptr;
  wav_.Close();
  handles_.clear();
  MZ.FreeAllWavs();
  MZ.Synth().StopOutput();
}

void TSoundSystem::UseDevice(std::unique_ptr<TAudioStream> device) {
  if (!device) return;
  // The synthesizer is switched to the new device before the assignment below destroys the old
  // one.
  MZ.Synth().SetDevice(*device);
  device_ = std::move(device);
}

void TSoundSystem::UseMidiLink(std::unique_ptr<TMidiLink> link) {
  if (link) midi_ = std::move(link);
}

bool TSoundSystem::WriteRenderedSamplesTo(std::string_view path) {
  if (!wav_.Open(path)) return false;
  MZ.Synth().PlayedSink = [this](const uint8_t* samples, size_t count) {
    wav_.Append(samples, count);
  };
  return true;
}

bool TSoundSystem::FinishRenderedSamples(std::string& error) {
  MZ.Synth().SampleSink = nullptr;
  if (wav_.Close()) return true;
  error = wav_.Error();
  return false;
}

void TSoundSystem::StartSystem() {
  MZ.TimerEnabled = true;
  MZ.LoadTones(ResolvePath("tones.wdt", programDir_));
  MZ.PlaySong();
  MZ.RunOutput(false);
}

bool TSoundSystem::RegularOrTold(std::string_view path) {
  if (IsRegularFile(path)) return true;
  if (LogLine) LogLine(std::string(path) + ": " + ReadProblemText(TReadProblem::NotRegularFile));
  return false;
}

uint32_t TSoundSystem::LoadEffect(std::string_view path) {
  // A missing file returns 0 without a log line; only a file that exists but is not regular is
  // logged, by RegularOrTold.
  if (!FileExists(path) || !RegularOrTold(path)) return 0;
  const TWavLoader* effect = MZ.AddWav(path);
  if (effect == nullptr) return 0;
  handles_.push_back(std::make_unique<TEffectHandle>(hosts_, *effect));
  return handles_.back()->HostHandle();
}

const TWavLoader* TSoundSystem::EffectOf(uint32_t handle) const {
  if (handle == 0) return nullptr;
  // Stale or unknown handles give nullptr from Find, and dynamic_cast turns a live handle of
  // another host object kind into nullptr too.
  auto* effect = dynamic_cast<TEffectHandle*>(hosts_.Find(handle));
  return effect == nullptr ? nullptr : &effect->Effect;
}

void TSoundSystem::PlayEffect(uint32_t handle) {
  if (handle == 0 || !SoundEnabled) return;
  if (const TWavLoader* effect = EffectOf(handle)) MZ.PlayWav(effect, 128);
}

void TSoundSystem::PlayBgm(std::string_view path, std::optional<bool> loop) {
  if (!SoundEnabled) return;
  // The loop flag is stored even when the file then proves missing, so it carries over to the next
  // play. Extensions other than .svo and .mid play nothing and leave BgmKind unchanged.
  if (loop) BgmLoop = *loop;
  if (!FileExists(path) || !RegularOrTold(path)) return;
  const std::string ext = LowerCaseSjis(ExtractFileExt(path));
  if (ext == ".svo") {
    MZ.LoadSong(path);
    MZ.PlaySong();
    BgmKind = kBgmSequencer;
  } else if (ext == ".mid") {
    BgmKind = kBgmMidi;
    if (!midi_->IsPlayerRunning(3)) {
      MidiPlayerPath = ResolvePath(kMidiPlayerName, programDir_);
      midi_->StartPlayer(MidiPlayerPath);
      midi_->IsPlayerRunning(10);
    }
    midi_->SendPlayerCommand(std::string(path), BgmLoop);
  }
}

void TSoundSystem::StopMusic() {
  if (BgmKind == kBgmSequencer)
    MZ.StopSong();
  else if (BgmKind == kBgmMidi)
    midi_->SendPlayerCommand("stop", false);
  BgmKind = kBgmNone;
}

void TSoundSystem::FreeAllEffects() {
  handles_.clear();
  MZ.FreeAllWavs();
}

void TSoundSystem::SetSoundEnabled(bool on) {
  SoundEnabled = on;
  if (!on) StopMusic();
}

}  // namespace kelvo
