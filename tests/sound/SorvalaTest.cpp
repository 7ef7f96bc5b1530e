// TSorvala and the output engine under it: song and tone files, the
// statuses, effects, the properties, and the null device that follows the clock.
#include "sound/Sorvala.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/ByteStream.h"
#include "platform/Files.h"
#include "sound/SoundTestSupport.h"

namespace kelvo::testing {
namespace {

using TVoiceState = TEnveloper::TVoiceState;

// Writes the bytes under the test temp directory and returns the path converted by FromPosixPath,
// which is the form LoadSong, AddWav and LoadTones are given here.
std::string WriteFile(const std::string& name, const std::string& bytes) {
  const std::string path = ::testing::TempDir() + name;
  std::ofstream(path, std::ios::binary) << bytes;
  return FromPosixPath(path);
}

// The buffer size of 20000 and delay of 1000 are set before any start, so the first PlaySong opens
// a ring of 20000 samples (checked as RingLen below). The device's played count moves only when a
// test sets it.
struct TSorvalaRig {
  TManualAudioStream device;
  TSorvala mz{device, {}, false};
  TSorvalaRig() {
    mz.SetBufferSize(20000);
    mz.SetDelay(1000);
  }
  uint8_t Load(const std::string& bytes) {
    return mz.LoadSongBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
};

// Nine bytes: volume 50 (two bytes), two notes of three bytes each, then End; voice 0 later shows
// volume 50 after rendering.
const std::vector<uint8_t> kTune = TStream().Volume(50).Note(45, 100).Note(47, 100).End().bytes;

TEST(Sorvala, SongFilesLoadWithTheirStatuses) {
  TSorvalaRig rig;
  // Voice count 10 with blocks 0 and 2 filled; the empty block 1 leaves its slot absent.
  EXPECT_EQ(rig.Load(SongBytes(7, 10, {kTune, {}, kTune})), TSorvala::kOk);
  EXPECT_TRUE(rig.mz.HasSongSlot(0));
  EXPECT_FALSE(rig.mz.HasSongSlot(1));
  EXPECT_TRUE(rig.mz.HasSongSlot(2));
  // Byte 4 not 10: status 3, the previous song stays.
  EXPECT_EQ(rig.Load(SongBytes(7, 9, {kTune})), TSorvala::kMalformedSong);
  EXPECT_TRUE(rig.mz.HasSongSlot(2));
  // Number above 1200: status 5, and the song loads.
  EXPECT_EQ(rig.Load(SongBytes(1500, 10, {{}, kTune})), TSorvala::kSongNumberTooLarge);
  EXPECT_TRUE(rig.mz.HasSongSlot(1));
  EXPECT_FALSE(rig.mz.HasSongSlot(2));
  EXPECT_EQ(rig.Load(SongBytes(1200, 10, {})), TSorvala::kOk);
  // A block longer than the file: status 3 and no song at all.
  EXPECT_EQ(rig.Load(SongBytes(1, 10, {kTune})), TSorvala::kOk);
  // Block 0's length sits in bytes 5 to 8, little-endian, after the four-byte number and the voice
  // byte; 9 becomes 0x7F00007F, far past the 54-byte file.
  std::string longBlock = SongBytes(1, 10, {kTune});
  longBlock[5] = '\x7f';
  longBlock[8] = '\x7f';  // 2^31-ish
  EXPECT_EQ(rig.Load(longBlock), TSorvala::kMalformedSong);
  // Unlike the bad voice byte above, this failure leaves no song loaded.
  EXPECT_FALSE(rig.mz.HasSongSlot(0));
  // Blocks the file ends before, and files too short for their header.
  EXPECT_EQ(rig.Load(SongBytes(1, 10, {kTune}).substr(0, 30)), TSorvala::kMalformedSong);
  EXPECT_EQ(rig.Load(SongBytes(1, 10, {}).substr(0, 40)), TSorvala::kMalformedSong);
  EXPECT_EQ(rig.Load("abc"), TSorvala::kMalformedSong);
  EXPECT_EQ(rig.Load(""), TSorvala::kMalformedSong);
  // Bytes after the tenth block are ignored.
  EXPECT_EQ(rig.Load(SongBytes(1, 10, {kTune}) + "trailing"), TSorvala::kOk);
  // Files.
  EXPECT_EQ(rig.mz.LoadSong(WriteFile("song_ok.svo", SongBytes(3, 10, {kTune}))), TSorvala::kOk);
  EXPECT_EQ(rig.mz.LoadSong(WriteFile("song_ok.svo", "") + ".missing"), TSorvala::kCannotOpen);
}

TEST(Sorvala, PlaySongStartsTheVoicesWithBlocksAndPumpRenders) {
  TSorvalaRig rig;
  rig.Load(SongBytes(1500, 10, {kTune, {}, kTune}));
  EXPECT_EQ(rig.mz.PlaySong(), TSorvala::kOk);  // RunOutput resets the status
  EXPECT_TRUE(rig.mz.PumpInstalled());
  TEnveloper& e = rig.mz.Synth();
  EXPECT_TRUE(e.Opened);
  EXPECT_EQ(e.RingLen, 20000);
  EXPECT_EQ(e.Voices[0].State, TVoiceState::Active);
  EXPECT_EQ(e.Voices[1].State, TVoiceState::Stopped);
  EXPECT_EQ(e.Voices[2].State, TVoiceState::Active);
  // Pump advances Time by what the device played since the last pump; here 2205 samples each time.
  rig.device.played = 2205;
  rig.mz.Pump();
  rig.device.played = 4410;
  rig.mz.Pump();
  EXPECT_EQ(e.Voices[0].Volume, 50);
  EXPECT_EQ(e.Voices[1].State, TVoiceState::Stopped);
  rig.mz.StopSong();
  EXPECT_EQ(e.Voices[0].State, TVoiceState::Stopped);
  // The timer pumps only when enabled.
  const int32_t time = e.Time;
  // 6615 - 4410 = 2205, which the enabled timer adds to Time.
  rig.device.played = 6615;
  rig.mz.OnTimer();
  EXPECT_EQ(e.Time, time);
  rig.mz.TimerEnabled = true;
  rig.mz.OnTimer();
  EXPECT_EQ(e.Time, time + 2205);
  // Freeing the song forgets the streams.
  rig.mz.FreeSong();
  EXPECT_EQ(e.Voices[0].Cmd, nullptr);
}

TEST(Sorvala, ADeviceFailureIsStatus4AndNothingRenders) {
  TSorvalaRig rig;
  rig.device.failWith = kAudioNoDriver;
  rig.Load(SongBytes(1, 10, {kTune}));
  EXPECT_EQ(rig.mz.PlaySong(), TSorvala::kDeviceFailed);
  EXPECT_TRUE(rig.mz.HasDeviceError());
  EXPECT_EQ(rig.mz.Synth().LastError, "MMSYSERR_NODRIVER");
  EXPECT_EQ(rig.mz.Synth().Voices[0].State, TVoiceState::Stopped);
  // With the device failed, Pump renders nothing, so Time stays 0.
  rig.mz.Pump();
  EXPECT_EQ(rig.mz.Synth().Time, 0);
  // The next start tries again.
  rig.device.failWith = kAudioNoError;
  // RunOutput(true) opens the device again and clears the error; RunOutput(false) closes it.
  EXPECT_EQ(rig.mz.RunOutput(true), TSorvala::kOk);
  EXPECT_FALSE(rig.mz.HasDeviceError());
  EXPECT_EQ(rig.mz.RunOutput(false), TSorvala::kOk);
  EXPECT_FALSE(rig.mz.Synth().Opened);
}

TEST(Sorvala, PropertiesAcceptOnlyTheirRanges) {
  TSorvalaRig rig;
  EXPECT_EQ(rig.mz.Interval, 50);
  EXPECT_EQ(rig.mz.BufferSize(), 20000);
  // With a buffer of 20000, 19989 is the largest delay taken; 19990 and negative values leave the
  // old delay.
  rig.mz.SetDelay(19990);
  EXPECT_EQ(rig.mz.Delay(), 1000);
  rig.mz.SetDelay(19989);
  EXPECT_EQ(rig.mz.Delay(), 19989);
  rig.mz.SetDelay(-1);
  EXPECT_EQ(rig.mz.Delay(), 19989);
  // Sizes from 256 to 59999 are taken; 255 and 60000 are ignored.
  rig.mz.SetBufferSize(255);
  rig.mz.SetBufferSize(60000);
  EXPECT_EQ(rig.mz.BufferSize(), 20000);
  rig.mz.SetBufferSize(59999);
  EXPECT_EQ(rig.mz.BufferSize(), 59999);
  rig.mz.SetBufferSize(256);
  EXPECT_EQ(rig.mz.BufferSize(), 256);
}

TEST(Sorvala, EffectsLoadPlayAndAreFreed) {
  TSorvalaRig rig;
  // A failed AddWav returns nullptr and reports why through SongStatus.
  EXPECT_EQ(rig.mz.AddWav(WriteFile("fx_missing.wav", "") + "x"), nullptr);
  EXPECT_EQ(rig.mz.SongStatus, TSorvala::kCannotOpen);
  EXPECT_EQ(rig.mz.AddWav(WriteFile("fx_nofmt.wav", "RIFF....data....abc")), nullptr);
  EXPECT_EQ(rig.mz.SongStatus, TSorvala::kNoFormat);
  // WavBytes' header is 36 bytes up to the "data" chunk, so cutting there still loads, with Len 0.
  TWavLoader* noData =
      rig.mz.AddWav(WriteFile("fx_nodata.wav", WavBytes(1, 44100, 8, {}).substr(0, 36)));
  ASSERT_NE(noData, nullptr);
  EXPECT_EQ(noData->Len, 0);
  TWavLoader* fx = rig.mz.AddWav(
      WriteFile("fx_ok.wav", WavBytes(1, 44100, 8, std::vector<uint8_t>(50000, 200))));
  ASSERT_NE(fx, nullptr);
  EXPECT_EQ(rig.mz.EffectList().size(), 2u);
  // Playing an empty effect still opens the output but leaves the effect slot idle.
  rig.mz.PlayWav(noData, 128);  // nothing to play
  EXPECT_EQ(rig.mz.Synth().Effects[1].Remaining, 0);
  EXPECT_TRUE(rig.mz.Synth().Opened);
  rig.mz.PlayWav(fx, 128);
  EXPECT_GT(rig.mz.Synth().Effects[1].Remaining, 0);
  rig.mz.PlayWav(nullptr, 128);
  rig.mz.FreeAllWavs();
  EXPECT_TRUE(rig.mz.EffectList().empty());
  for (const auto& e : rig.mz.Synth().Effects) EXPECT_EQ(e.Remaining, 0);
}

// The file is a 96 × 32 tone table (3072 bytes) followed by a 16 × 32 envelope table (512 bytes);
// filling by offset lets each cell be checked against its position, e.g. ToneTable[95][31] is
// offset 95 × 32 + 31 = 3071.
TEST(Sorvala, ToneFilesFillTheWaveformAndEnvelopeTables) {
  TSorvalaRig rig;
  std::string tones(3584, '\0');
  for (int i = 0; i < 3584; ++i) tones[i] = static_cast<char>(i % 251);
  rig.mz.LoadTones(WriteFile("tones_test.wdt", tones));
  TEnveloper& e = rig.mz.Synth();
  EXPECT_EQ(e.ToneTable[0][0], 0);
  EXPECT_EQ(e.ToneTable[95][31], 3071 % 251);
  EXPECT_EQ(e.EnvTables[0][0], 3072 % 251);  // levels are taken as they are
  EXPECT_EQ(e.EnvTables[15][31], 3583 % 251);
  // One byte short throws EReadError and the tables keep their earlier contents.
  EXPECT_THROW(rig.mz.LoadTones(WriteFile("tones_short.wdt", tones.substr(0, 3583))), EReadError);
  EXPECT_EQ(e.EnvTables[15][31], 3583 % 251);
  EXPECT_THROW(rig.mz.LoadTones(WriteFile("tones_short.wdt", "") + ".missing"), std::runtime_error);
}

TEST(SoundGenerator, StartsOnceStopsOnceAndNamesDeviceResults) {
  TManualAudioStream device;
  TEnveloper e(device);
  e.StopOutput();  // closed: nothing
  e.StartOutput();
  EXPECT_TRUE(e.Opened);
  EXPECT_EQ(e.RingLen, 22050);
  device.played = 7;
  // TManualAudioStream::Start would zero played, so played staying 7 shows the device was not
  // started again.
  e.StartOutput();  // already open: nothing (the device is not restarted)
  EXPECT_EQ(device.played, 7u);
  EXPECT_EQ(e.PlayPosition(), 7);
  device.played = 22050 * 3 + 5;
  // The position wraps at the ring length: 66155 mod 22050 = 5.
  EXPECT_EQ(e.PlayPosition(), 5);
  e.StopOutput();
  EXPECT_FALSE(e.Opened);
  EXPECT_FALSE(device.open);
  EXPECT_EQ(TSoundGenerator::ResultName(0), "MMSYSERR_NOERROR");
  EXPECT_EQ(TSoundGenerator::ResultName(2), "MMSYSERR_BADDEVICEID");
  EXPECT_EQ(TSoundGenerator::ResultName(32), "WAVERR_BADFORMAT");
  EXPECT_EQ(TSoundGenerator::ResultName(35), "WAVERR_SYNC");
  // Codes without a name come back as "MMSYSTEM" and the number.
  EXPECT_EQ(TSoundGenerator::ResultName(99), "MMSYSTEM99");
}

TEST(NullAudioStream, ThePlayPositionFollowsTheClockWithoutDrift) {
  TSimulatedClock clock;
  clock.Advance(1234);
  TNullAudioStream device(clock);
  // Clock time before Start is not counted.
  EXPECT_EQ(device.SamplesPlayed(), 0u);
  uint8_t ring[16] = {};
  EXPECT_EQ(device.Start(ring, 16), kAudioNoError);
  EXPECT_EQ(device.SamplesPlayed(), 0u);
  for (int i = 0; i < 1000; ++i) clock.Advance(17);
  // 1000 steps of 17 ms give 44100 × 17000 / 1000 = 749700 exactly; truncating 749.7 samples on
  // each step would give only 749000, so the count comes from the total elapsed time.
  EXPECT_EQ(device.SamplesPlayed(), 44100u * 17000u / 1000u);
  clock.Advance(1);
  // 44100 × 17001 / 1000 = 749744.1, truncated to 749744.
  EXPECT_EQ(device.SamplesPlayed(), 44100u * 17001u / 1000u);
  device.Stop();
  EXPECT_EQ(device.SamplesPlayed(), 0u);
  // A forced failure makes Start return that code and leaves the device closed.
  device.FailWith(kAudioAllocated);
  EXPECT_EQ(device.Start(ring, 16), kAudioAllocated);
  EXPECT_FALSE(device.IsOpen());
}

}  // namespace
}  // namespace kelvo::testing
