// TWavLoader: conversion to unsigned 8-bit mono 44100 Hz, rate repetition,
// PadToPow2, and bad files that give flags or fewer samples instead of reads out of bounds.
#include "sound/WavLoader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/Files.h"
#include "sound/SoundTestSupport.h"

namespace kelvo::testing {
namespace {

std::unique_ptr<TWavLoader> Convert(const std::string& bytes) {
  return TWavLoader::FromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::vector<uint8_t> Le16(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) {
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
  }
  return out;
}

TEST(WavLoader, SixteenBitStereoAt22050TakesTheLeftChannelTwice) {
  std::vector<uint8_t> frames;
  for (int i = 0; i < 1000; ++i) {
    const std::vector<uint8_t> f = Le16({i * 32 - 16000, 12345});
    frames.insert(frames.end(), f.begin(), f.end());
  }
  auto w = Convert(WavBytes(2, 22050, 16, frames));
  EXPECT_FALSE(w->HasError());
  EXPECT_EQ(w->Channels, 2);
  EXPECT_EQ(w->SamplesPerSec, 22050u);
  EXPECT_EQ(w->BlockAlign, 4);
  ASSERT_EQ(w->Len, 2000);
  for (int i = 0; i < 2000; ++i) {
    const int s = (i / 2) * 32 - 16000;
    ASSERT_EQ(w->Data[i], static_cast<uint8_t>(s / 256 + 128)) << i;
  }
}

TEST(WavLoader, SampleValuesConvertByTruncatingDivision) {
  auto w = Convert(WavBytes(1, 44100, 16, Le16({-1, -32768, 32767, 0, -256, -255, 255})));
  EXPECT_EQ(w->Data, (std::vector<uint8_t>{128, 0, 255, 128, 127, 128, 128}));
  auto b = Convert(WavBytes(1, 44100, 8, {0, 128, 255, 7}));
  EXPECT_EQ(b->Data, (std::vector<uint8_t>{0, 128, 255, 7}));
}

TEST(WavLoader, RatesRepeatEachSampleByAWholeFactor) {
  struct Case {
    int rate;
    int32_t len;
  };
  for (const Case& c : {Case{44100, 3}, Case{22050, 6}, Case{11025, 12}, Case{8000, 15},
                        Case{48000, 0}, Case{0, 0}, Case{1, 3 * 44100}}) {
    auto w = Convert(WavBytes(1, c.rate, 8, {10, 20, 30}));
    EXPECT_EQ(w->Len, c.len) << c.rate;
    EXPECT_EQ(w->Data.size(), static_cast<size_t>(c.len)) << c.rate;
    EXPECT_FALSE(w->HasError()) << c.rate;
  }
}

TEST(WavLoader, PadToPow2PadsWithSilenceAndSilencesTheLastSample) {
  auto w = Convert(WavBytes(1, 44100, 8, {1, 2, 3, 4, 5}));
  auto p = TWavLoader::PadToPow2(*w);
  EXPECT_EQ(p->Len, 8);
  EXPECT_EQ(p->Bits, 3);
  EXPECT_EQ(p->Data, (std::vector<uint8_t>{1, 2, 3, 4, 128, 128, 128, 128}));
  TWavLoader empty;
  auto e = TWavLoader::PadToPow2(empty);
  EXPECT_EQ(e->Len, 1);
  EXPECT_EQ(e->Bits, 0);
  EXPECT_EQ(e->Data, std::vector<uint8_t>{128});
}

TEST(WavLoader, BadFilesSetFlagsOrGiveNoSamples) {
  const std::string good = WavBytes(1, 44100, 16, Le16({100, 200, 300}));
  // Without "WAVEfmt ": NoFormat; the block alignment is 0, so no samples.
  std::string noFmt = good;
  noFmt.replace(8, 8, "WAVEfmx ");
  auto a = Convert(noFmt);
  EXPECT_TRUE(a->NoFormat);
  EXPECT_FALSE(a->NoData);
  EXPECT_EQ(a->Len, 0);
  // Without "data": NoData.
  std::string noData = good;
  noData.replace(36, 4, "dat_");
  EXPECT_TRUE(Convert(noData)->NoData);
  // A "data" tag in the last 8 bytes is not searched for.
  std::string late = good.substr(0, 36) + "data1234";
  EXPECT_TRUE(Convert(late)->NoData);
  // A "data" tag at the last examined position leaves one byte of samples: for 16-bit data
  // the missing high byte reads as 0.
  std::string oneByte = good.substr(0, 36) + "data" + std::string("\xff\xff\xff\x7f", 4) + "\x40";
  auto o = Convert(oneByte);
  EXPECT_FALSE(o->HasError());
  EXPECT_EQ(o->Len, 0);  // block alignment 2: no whole frame
  // Block alignment 1 with 16-bit samples reads the last frame's high byte past the end as 0.
  std::string align1 = WavBytes(1, 44100, 16, {0x00, 0x40, 0x00});
  align1[32] = 1;
  auto al = Convert(align1);
  EXPECT_EQ(al->Len, 3);
  EXPECT_EQ(al->Data, (std::vector<uint8_t>{0x40 + 128, 128, 128}));
  // Block alignment 0.
  std::string align0 = good;
  align0[32] = 0;
  auto z = Convert(align0);
  EXPECT_FALSE(z->HasError());
  EXPECT_EQ(z->Len, 0);
  // A format block cut short by the end of the file reads as zeros.
  auto cut = Convert(std::string("RIFF\0\0\0\0WAVEfmt \x10\0", 18));
  EXPECT_TRUE(cut->NoData);
  EXPECT_EQ(cut->SamplesPerSec, 0u);
  // Tiny and empty inputs.
  EXPECT_TRUE(Convert("")->NoFormat);
  EXPECT_TRUE(Convert("data")->NoData);
}

TEST(WavLoader, AbsurdRatesAreCutAtTheSampleLimit) {
  std::vector<uint8_t> bytes(2000, 200);
  auto w = Convert(WavBytes(1, 1, 8, bytes));  // 2000 x 44100 samples
  EXPECT_EQ(w->Len, TWavLoader::kMaxSamples);
  EXPECT_EQ(w->Data.back(), 200);
}

TEST(WavLoader, LoadWavReadsFilesAndFlagsMissingOnes) {
  const std::string path = ::testing::TempDir() + "loader_file.wav";
  std::ofstream(path, std::ios::binary) << WavBytes(1, 22050, 8, {1, 2});
  auto w = TWavLoader::LoadWav(FromPosixPath(path));
  EXPECT_FALSE(w->HasError());
  EXPECT_EQ(w->Data, (std::vector<uint8_t>{1, 1, 2, 2}));
  EXPECT_TRUE(TWavLoader::LoadWav(FromPosixPath(path + ".missing"))->OpenFailed);
  auto empty = TWavLoader::LoadWav("");
  EXPECT_FALSE(empty->HasError());
  EXPECT_EQ(empty->Len, 0);
}

}  // namespace
}  // namespace kelvo::testing
