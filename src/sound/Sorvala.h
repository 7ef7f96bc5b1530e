#pragma once
// TSorvala: the sequencer component the rest of the system talks to for music and
// effects. It owns the synthesizer, the ten song slots of a song file (".svo"), the loaded WAV
// effects and the tone file ("tones.wdt"), and pumps the synthesizer from its timer, the frame
// loop and the log line.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/AudioStream.h"
#include "sound/Enveloper.h"
#include "sound/WavLoader.h"

namespace kelvo {

class TSorvala {
 public:
  // SongStatus values.
  enum : uint8_t {
    kOk = 0,
    kCannotOpen = 1,
    kNoFormat = 2,
    kMalformedSong = 3,
    kDeviceFailed = 4,
    kSongNumberTooLarge = 5,
  };
  static constexpr size_t kToneFileSize = 3584;
  static constexpr uint32_t kMaxSongNumber = 1200;
  // The largest tone file read (the tables are its first kToneFileSize bytes) and the largest
  // song file (far more than the ten voices' command streams of any song hold).
  static constexpr size_t kMaxToneFileBytes = size_t{1} << 20;
  static constexpr size_t kMaxSongFileBytes = size_t{16} << 20;

  // Creates the synthesizer on the device (not owned). With `loadCurrentDirTones`, loads
  // "tones.wdt" from the current directory when there is one, as the component's creation
  // does. `programDir` is where the synthesizer looks for instrument files.
  TSorvala(TAudioStream& device, std::string programDir = {}, bool loadCurrentDirTones = true);
  ~TSorvala();
  TSorvala(const TSorvala&) = delete;
  TSorvala& operator=(const TSorvala&) = delete;

  // Published properties.
  int32_t Interval = 50;
  int32_t BufferSize() const { return synth_.RequestedLen(); }
  void SetBufferSize(int32_t n) { synth_.SetBufferSize(n); }
  int32_t Delay() const { return synth_.FxDelay; }
  // Accepted only when 0 <= value < BufferSize - 10.
  void SetDelay(int32_t value);

  // Reads the tone file into the waveform and envelope tables. A file that cannot be read, or
  // holds more than kMaxToneFileBytes, raises EKelvoError; one shorter than 3584 bytes
  // raises EReadError (the tables are then unchanged).
  void LoadTones(std::string_view path);
  void LoadTonesBytes(const uint8_t* bytes, size_t size);
  // A song file that cannot be read, or holds more than kMaxSongFileBytes (SongTooLarge then
  // tells why), gives status 1.
  uint8_t LoadSong(std::string_view path);
  // LoadSong on the bytes of a song file.
  uint8_t LoadSongBytes(const uint8_t* bytes, size_t size);
  void FreeSong();
  uint8_t PlaySong();
  void StopSong();
  uint8_t RunOutput(bool start);
  // Loads a WAV effect; nullptr (with SongStatus 1 or 2) when it could not be opened or has no
  // format. The effect list owns the loader.
  TWavLoader* AddWav(std::string_view path);
  void PlayWav(const TWavLoader* loader, int32_t volume);
  void FreeAllWavs();
  bool HasDeviceError() const { return synth_.Failed; }
  void Pump();

  // The timer: enabled at system start; PlaySong makes Pump its handler. The window's loop
  // calls OnTimer every Interval milliseconds.
  bool TimerEnabled = false;
  bool PumpInstalled() const { return pumpInstalled_; }
  void OnTimer() {
    if (TimerEnabled && pumpInstalled_) Pump();
  }

  bool HasSongSlot(int v) const { return !slots_[v].empty(); }
  const std::vector<std::unique_ptr<TWavLoader>>& EffectList() const { return effects_; }
  TEnveloper& Synth() { return synth_; }

  uint8_t SongStatus = kOk;
  bool SongTooLarge = false;  // the last LoadSong refused the file for its size

 private:
  TEnveloper synth_;
  // A song slot is empty when the voice has no stream (the file gives a length of 0).
  std::vector<uint8_t> slots_[TEnveloper::kVoices];
  std::vector<std::unique_ptr<TWavLoader>> effects_;
  bool pumpInstalled_ = false;
};

}  // namespace kelvo
