/*
 * Wraps one TEnveloper as the sequencer: tone bytes are copied into the synthesizer's wave and
 * envelope tables, a song file is split into ten per-voice byte vectors that the voices point into
 * after PlaySong, WAV effects are owned in a list while channels read them, and Pump renders while
 * the device has not failed. SongStatus holds the result of the last operation. Song vectors must
 * be detached from the voices before they are freed, which FreeSong does.
 */
#include "sound/Sorvala.h"

#include <cstring>
#include <optional>

#include "platform/ByteStream.h"
#include "platform/Errors.h"
#include "platform/Files.h"

namespace kelvo {

namespace {

// Little-endian: bytes 01 02 00 00 give 513.
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

TSorvala::TSorvala(TAudioStream& device, std::string programDir, bool loadCurrentDirTones)
    : synth_(device, std::move(programDir)) {
  FreeSong();
  if (loadCurrentDirTones && FileExists("tones.wdt")) LoadTones("tones.wdt");
}

TSorvala::~TSorvala() {
  // Effect channels are stopped before their loaders go, then voices are stopped and detached
  // before the song vectors are released.
  FreeAllWavs();
  StopSong();
  FreeSong();
}

void TSorvala::SetDelay(int32_t value) {
  // Checked against the requested length, not the current RingLen: with a buffer size of 20000 the
  // largest delay accepted is 19989.
  if (value >= 0 && value < BufferSize() - 10) synth_.FxDelay = value;
}

void TSorvala::LoadTones(std::string_view path) {
  TReadProblem problem = TReadProblem::None;
  std::optional<std::string> bytes = ReadFileBytes(path, kMaxToneFileBytes, &problem);
  if (!bytes)
    throw EKelvoError(std::string(path) + ": " + ReadProblemText(problem, kMaxToneFileBytes));
  LoadTonesBytes(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
}

void TSorvala::LoadTonesBytes(const uint8_t* bytes, size_t size) {
  // Checked before any copy, so a short file leaves the tables unchanged.
  if (size < kToneFileSize) throw EReadError();
  // The tone table (96 x 32 = 3072 bytes) comes first, then the envelope tables (16 x 32 = 512);
  // together they make the 3584 bytes of kToneFileSize.
  std::memcpy(synth_.ToneTable, bytes, sizeof synth_.ToneTable);
  std::memcpy(synth_.EnvTables, bytes + sizeof synth_.ToneTable, sizeof synth_.EnvTables);
}

uint8_t TSorvala::LoadSong(std::string_view path) {
  SongStatus = kOk;
  std::optional<std::string> bytes = ReadFileBytes(path, kMaxSongFileBytes, &SongTooLarge);
  if (!bytes) {
    SongStatus = kCannotOpen;
    return SongStatus;
  }
  return LoadSongBytes(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size());
}

uint8_t TSorvala::LoadSongBytes(const uint8_t* bytes, size_t size) {
  SongStatus = kOk;
  // A file too short for its number and voice count is malformed; reads never reach
  // outside the file.
  if (size < 5) {
    SongStatus = kMalformedSong;
    return SongStatus;
  }
  // A song number above 1200 only flags status 5; parsing goes on.
  if (ReadU32(bytes) > kMaxSongNumber) SongStatus = kSongNumberTooLarge;
  if (bytes[4] != TEnveloper::kVoices) {
    SongStatus = kMalformedSong;  // the previous song stays loaded
    return SongStatus;
  }
  // The old song is freed only after the header checks pass.
  FreeSong();
  size_t at = 5;
  for (int v = 0; v < TEnveloper::kVoices; ++v) {
    // A length larger than the file, or a block the file ends before, is malformed: no song.
    if (size - at < 4) {
      SongStatus = kMalformedSong;
      FreeSong();
      return SongStatus;
    }
    const uint32_t len = ReadU32(bytes + at);
    at += 4;
    // Comparing with size - at avoids at + len overflowing; with size 20, at 9 and len 12, 12 > 11
    // makes the song malformed.
    if (len > size || len > size - at) {
      SongStatus = kMalformedSong;
      FreeSong();
      return SongStatus;
    }
    slots_[v].assign(bytes + at, bytes + at + len);
    at += len;
  }
  return SongStatus;
}

void TSorvala::FreeSong() {
  StopSong();
  // The voices keep pointers into the slots even when stopped (and StopSong does nothing
  // after a device failure): they forget them before the slots go.
  synth_.DetachSequences();
  // Swapping with an empty vector releases the capacity as well as the contents.
  for (auto& slot : slots_) std::vector<uint8_t>().swap(slot);
}

uint8_t TSorvala::PlaySong() {
  // Set even when the device fails; Pump then renders nothing because it checks Failed.
  pumpInstalled_ = true;
  RunOutput(true);
  if (synth_.Failed) return kDeviceFailed;
  for (int v = 0; v < TEnveloper::kVoices; ++v)
    if (!slots_[v].empty()) synth_.SetSequence(v, slots_[v].data(), slots_[v].size());
  // RunOutput has just overwritten SongStatus, so a working device gives kOk here, not the load
  // status.
  return SongStatus;
}

void TSorvala::StopSong() {
  if (synth_.Failed) return;
  for (int v = 0; v < TEnveloper::kVoices; ++v) synth_.StopVoice(v);
}

uint8_t TSorvala::RunOutput(bool start) {
  if (start)
    synth_.StartSynth();
  else
    synth_.StopOutput();
  // Overwrites any earlier status, including one from loading.
  SongStatus = synth_.Failed ? kDeviceFailed : kOk;
  return SongStatus;
}

TWavLoader* TSorvala::AddWav(std::string_view path) {
  std::unique_ptr<TWavLoader> loader = TWavLoader::LoadWav(path);
  if (loader->OpenFailed) {
    SongStatus = kCannotOpen;
    return nullptr;
  }
  if (loader->NoFormat) {
    SongStatus = kNoFormat;
    return nullptr;
  }
  // Held through unique_ptr, so the pointer returned stays valid as the list grows.
  effects_.push_back(std::move(loader));
  return effects_.back().get();
}

void TSorvala::PlayWav(const TWavLoader* loader, int32_t volume) {
  RunOutput(true);
  if (synth_.Failed || loader == nullptr) return;
  synth_.PlayEffect(0, loader->Data.data(), loader->Len, volume);
}

void TSorvala::FreeAllWavs() {
  // Channels read the loaders' data, so they are made idle before the loaders are destroyed.
  synth_.StopEffects();
  effects_.clear();
}

void TSorvala::Pump() {
  if (!synth_.Failed) synth_.Render();
}

}  // namespace kelvo
