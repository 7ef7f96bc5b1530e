// Every reader of a kind of data file refuses a file larger than its kind's limit, unread,
// with a message that names the file and the limit. The files are sparse: one byte over the
// limit, nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "code/MapRelinkLookup.h"
#include "platform/Texts.h"
#include "natives/MemCard.h"
#include "platform/Files.h"
#include "platform/ImageFile.h"
#include "platform/Reporter.h"
#include "platform/SettingsStore.h"
#include "sound/Sorvala.h"
#include "sound/SongRenderer.h"
#include "sound/WavLoader.h"
#include "support/ErrorText.h"
#include "support/ScratchDir.h"
#include "values/ScriptError.h"
#include "vm/ClassFile.h"
#include "vm/VirtualMachine.h"

namespace kelvo::testing {
namespace {

// The message the reader gives for the file at the system path, or "" when it took the file.
using TReader = std::function<std::string(const std::string& path)>;

TEST(DataFileLimits, EachKindRefusesAFileOverItsLimit) {
  ScratchDir dir;
  const std::string tones = dir.Write("tones.wdt", std::string(TSorvala::kToneFileSize, '\0'));
  const std::string song = dir.Write("song.svo", std::string(5, '\0'));
  Reporter reporter;
  TVirtualMachine vm(reporter);
  MapLookup lookup;

  struct Case {
    const char* kind;
    size_t limit;
    TReader read;
    // The message for the file at `path` with the limit as SizeLimitText shows it.
    std::function<std::string(const std::string& path, const std::string& limit)> expected;
  };
  const Case cases[] = {
      {"image", kMaxImageFileBytes,
       [](const std::string& path) {
         return ErrorText<EImageError>([&] { LoadImageFile(path); }, "");
       },
       [](const std::string&, const std::string& limit) {
         return "larger than " + limit + ", not read";  // the caller names the file
       }},
      {"WAV", TWavLoader::kMaxWavFileBytes,
       [](const std::string& path) {
         std::unique_ptr<TWavLoader> w = TWavLoader::LoadWav(path);
         return w->OpenFailed && w->TooLarge ? std::string("too large") : std::string();
       },
       [](const std::string&, const std::string&) { return std::string("too large"); }},
      {"song", TSorvala::kMaxSongFileBytes,
       [&](const std::string& path) { return RenderSong(path, tones, 1, "").error; },
       [](const std::string& path, const std::string& limit) {
         return "the song file " + path + " is larger than " + limit + " and was not read";
       }},
      {"tone table", TSorvala::kMaxToneFileBytes,
       [&](const std::string& path) { return RenderSong(song, path, 1, "").error; },
       [](const std::string& path, const std::string& limit) {
         return "the tone file " + path + " could not be read: " + path + ": larger than " + limit;
       }},
      {"memory card", kCardMaxFileBytes,
       [](const std::string& path) {
         return ErrorText<EScriptError>([&] { getCardEntry(path, "key"); }, "");
       },
       [](const std::string& path, const std::string& limit) {
         return Say(TText::CardTooLarge, path, "more than " + limit);
       }},
      {"class file", kMaxClassFileBytes,
       [&](const std::string& path) {
         TRTTI* cls = vm.NewClass("Big");
         return ErrorText<EKelvoError>([&] { LoadClassFile(*cls, path, lookup); }, "");
       },
       [](const std::string& path, const std::string& limit) {
         return "class file " + path + " is larger than " + limit;
       }},
      {"settings", TSettingsStore::kMaxSettingsBytes,
       [](const std::string& path) {
         TSettingsStore settings;
         return settings.loadSettings(path) ? std::string() : std::string("refused");
       },
       [](const std::string&, const std::string&) { return std::string("refused"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::string path = dir.Write("big.bin", "");
    std::filesystem::resize_file(ToPosixPath(path), c.limit + 1);
    EXPECT_EQ(c.read(path), c.expected(path, SizeLimitText(c.limit)));
  }
}

// A store that would grow a card past the limit is refused, and the card is left as it was,
// so that it can still be read.
TEST(DataFileLimits, ACardIsNeverWrittenLargerThanItCanBeRead) {
  ScratchDir dir;
  // A valid card: a header that is not read, no entries, and bytes after them that are kept.
  const std::string card = dir.Write("card.mem", "");
  const size_t size = kCardMaxFileBytes - 16;
  std::filesystem::resize_file(ToPosixPath(card), size);
  EXPECT_EQ(getCardEntry(card, "key"), "");
  try {
    setCardEntry(card, "key", "a value that does not fit");
    ADD_FAILURE() << "stored";
  } catch (const EScriptError& e) {
    EXPECT_EQ(e.what(), Say(TText::CardNotSaved, card, "it would hold more than 16 MiB"));
  }
  EXPECT_EQ(std::filesystem::file_size(ToPosixPath(card)), size);
  // A store that fits is written.
  setCardEntry(card, "k", "v");
  EXPECT_EQ(getCardEntry(card, "k"), "v");
}

TEST(DataFileLimits, LimitsShowInWholeUnits) {
  EXPECT_EQ(SizeLimitText(size_t{16} << 20), "16 MiB");
  EXPECT_EQ(SizeLimitText(size_t{4} << 10), "4 KiB");
  EXPECT_EQ(SizeLimitText((size_t{1} << 20) + 1), "1048577 bytes");
  EXPECT_EQ(SizeLimitText(100), "100 bytes");
}

}  // namespace
}  // namespace kelvo::testing
