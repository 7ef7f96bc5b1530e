// Memory card files: reading and rewriting entries byte for byte, damaged cards refused and
// never rewritten, the temporary copy's name, and a fault in the middle of a rewrite.
#include "natives/MemCard.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/Files.h"
#include "platform/ShiftJis.h"
#include "support/ErrorText.h"
#include "support/ScratchDir.h"
#include "values/ScriptError.h"

namespace kelvo {
namespace {

using namespace std::string_literals;

// Encodes v as four bytes, least significant first: Int(258) gives 02 01 00 00. Negative values
// pass through uint32_t, so Int(-1) gives four 0xFF bytes and Int(INT32_MIN) gives 00 00 00 80.
std::string Int(int32_t v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += static_cast<char>(static_cast<uint32_t>(v) >> (8 * i) & 0xFF);
  return s;
}
// One entry in the layout these tests give a card: key length, key bytes, a zero byte, value
// length, value bytes. The key length does not count the zero byte, so Entry("a", "1") is 4 + 1 +
// 1 + 4 + 1 = 11 bytes.
std::string Entry(const std::string& key, const std::string& value) {
  return Int(static_cast<int32_t>(key.size())) + key + '\0' +
         Int(static_cast<int32_t>(value.size())) + value;
}
// The header is 64 bytes of filler; the tests only check that it is kept.
const std::string kHeader(64, 'H');
// Header, then the entry count as four bytes, then the entries in order, then tail bytes that the
// count does not cover. Card({Entry("a", "1")}) is 64 + 4 + 11 = 79 bytes.
std::string Card(const std::vector<std::string>& entries, const std::string& tail = "") {
  std::string card = kHeader + Int(static_cast<int32_t>(entries.size()));
  for (const std::string& e : entries) card += e;
  return card + tail;
}

// The later of two "hi" entries wins, and a value ends at its first zero byte, so "ab\0cd" reads
// as "ab".
TEST(MemCardTest, ValueIsTheLastEntryOfTheKeyUpToAZeroByte) {
  const TCardImage card(Card({Entry("hi", "1"), Entry("name", "ab\0cd"s), Entry("hi", "2")}));
  EXPECT_EQ(card.Value("hi"), "2");
  EXPECT_EQ(card.Value("name"), "ab");
  EXPECT_EQ(card.Value("HI"), "");  // keys compare byte for byte
  EXPECT_EQ(card.Value("absent"), "");
}

TEST(MemCardTest, RewritingChangesOnlyTheEntriesOfTheKey) {
  const std::string first = Entry("a", "1"), second = Entry("b", "22"), tail = "TAIL";
  const TCardImage card(Card({first, second}, tail));
  // A new key: the count becomes 3, the entries and the bytes after them stay.
  EXPECT_EQ(card.With("c", "333"), Card({first, second, Entry("c", "333")}, tail));
  // An existing key: only that entry changes, in its place.
  EXPECT_EQ(card.With("a", "longer"), Card({Entry("a", "longer"), second}, tail));
  // An empty value keeps the entry, with a value length of 0, rather than removing it.
  EXPECT_EQ(card.With("b", ""), Card({first, Entry("b", "")}, tail));
  // When a key appears twice, With rewrites every entry of that key and leaves the count at 3.
  const TCardImage twice(Card({first, second, Entry("a", "x")}));
  EXPECT_EQ(twice.With("a", "y"), Card({Entry("a", "y"), second, Entry("a", "y")}));
  // The empty card.
  EXPECT_EQ(TCardImage(EmptyCardBytes()).With("k", "v").substr(64), Int(1) + Entry("k", "v"));
}

// Each case breaks the layout at a different point, from a missing header up to a key that is one
// byte too long.
TEST(MemCardTest, DamagedCardsAreRefused) {
  // 1023 bytes is refused while the 1022 bytes accepted at the end of this test pass, so the limit
  // lies between these two lengths.
  const std::string longKey(1023, 'k');
  const std::string cases[] = {
      "short",                                                // no header
      kHeader,                                                // no count
      kHeader + Int(-1),                                      // negative count
      kHeader + Int(2) + Entry("a", "1"),                     // fewer entries than counted
      kHeader + Int(1) + Int(100) + "abc",                    // key past the end
      kHeader + Int(1) + Int(-5) + "abc",                     // negative key length
      kHeader + Int(1) + Int(1) + "a" + "X" + Int(0),         // key without terminator
      kHeader + Int(1) + Int(1) + "a" + '\0' + Int(9) + "v",  // value past the end
      kHeader + Int(1) + Int(1) + "a" + '\0' + Int(INT32_MIN),
      Card({Entry(longKey, "v")}),  // a key no card may hold
  };
  // Streaming the size identifies which case failed to throw.
  for (const std::string& bytes : cases)
    EXPECT_THROW(TCardImage{bytes}, ECardDamaged) << bytes.size();
  EXPECT_NO_THROW(TCardImage(Card({Entry(std::string(1022, 'k'), "v")})));
}

// The temporary name puts [n] before the extension, using the smallest n that has no file yet. A
// name without an extension gets [n] at the end, and a name that is only an extension gets
// "untitled" in front.
TEST(MemCardTest, TempCopyNameTakesTheFirstFreeNumber) {
  testing::ScratchDir dir;
  const std::string card = dir.Write("save.dat", "x");
  EXPECT_EQ(tempCopyName(card), dir.system + "\\save[0].dat");
  dir.Write("save[0].dat", "x");
  dir.Write("save[1].dat", "x");
  EXPECT_EQ(tempCopyName(card), dir.system + "\\save[2].dat");
  EXPECT_EQ(tempCopyName(dir.Write("plain", "x")), dir.system + "\\plain[0]");
  EXPECT_EQ(tempCopyName(dir.Write(".dat", "x")), dir.system + "\\untitled[0].dat");
}

class MemCardFileTest : public ::testing::Test {
 protected:
  // Runs call, expects an EScriptError, and turns its Shift-JIS text into UTF-8 so it can be
  // compared with the UTF-8 literals below.
  std::string Message(const std::function<void()>& call) {
    return SjisToUtf8(testing::ErrorText<EScriptError>(call));
  }
  testing::ScratchDir dir;
};

TEST_F(MemCardFileTest, SetThenGetThroughTheFile) {
  const std::string path = dir.Write("save.dat", EmptyCardBytes());
  setCardEntry(path, "score", "100");
  setCardEntry(path, "name", "\x83\x4C");  // a double-byte character
  setCardEntry(path, "score", "250");
  EXPECT_EQ(getCardEntry(path, "score"), "250");
  EXPECT_EQ(getCardEntry(path, "name"), "\x83\x4C");
  // Three sets give two entries, because the second "score" replaced the first in place.
  EXPECT_EQ(TCardImage(*ReadFileBytes(path)).Entries().size(), 2u);
  // The header bytes of the empty card survive every rewrite.
  EXPECT_EQ(ReadFileBytes(path)->substr(0, 64), EmptyCardBytes().substr(0, 64));
  // After a rewrite that succeeds, no temporary copy is left beside the card.
  EXPECT_FALSE(std::filesystem::exists(dir.HostPath("save[0].dat")));
}

TEST_F(MemCardFileTest, ErrorsNameTheProblemAndLeaveTheCardAlone) {
  const std::string longKey(1023, 'k');
  // The first 70 of the 79 bytes: header 64, count 4, then only 2 of the four bytes of the key
  // length.
  const std::string damaged = Card({Entry("a", "1")}).substr(0, 70);
  const std::string path = dir.Write("save.dat", damaged);
  // The damaged file still gives the name-too-long message, so the key length is checked before
  // the card's bytes are judged.
  EXPECT_EQ(Message([&] { getCardEntry(path, longKey); }), "メモリーカードの項目名が長すぎます");
  EXPECT_EQ(Message([&] { setCardEntry(path, longKey, "v"); }),
            "メモリーカードの項目名が長すぎます");
  EXPECT_NE(Message([&] { getCardEntry(path, "a"); }).find("が壊れています"), std::string::npos);
  EXPECT_NE(Message([&] { setCardEntry(path, "a", "2"); }).find("が壊れています"),
            std::string::npos);
  // Neither the reads nor the refused writes changed the damaged file.
  EXPECT_EQ(*ReadFileBytes(path), damaged);
  const std::string missing = dir.system + "\\none.dat";
  EXPECT_EQ(Message([&] { getCardEntry(missing, "a"); }),
            "ファイル" + SjisToUtf8(missing) + "を開けません");
  EXPECT_EQ(Message([&] { setCardEntry(missing, "a", "1"); }),
            "ファイル" + SjisToUtf8(missing) + "を開けません");
  // A set on a missing path reports the open failure and does not create the file.
  EXPECT_FALSE(FileExists(missing));
}

// Fails the second write of the temporary copy, after half of the new card was written.
class TFailingSecondWrite : public TFileOps {
 public:
  // The first call writes only half of the bytes it was given and reports that shorter count.
  // Every later call fails with ENOSPC.
  ssize_t Write(int fd, const void* data, size_t size) override {
    if (writes_++ == 0) return TFileOps::Write(fd, data, size / 2);
    errno = ENOSPC;
    return -1;
  }

 private:
  // Counts the Write calls made so far.
  int writes_ = 0;
};

TEST_F(MemCardFileTest, AFaultInTheMiddleOfARewriteKeepsTheOldCard) {
  const std::string before = Card({Entry("score", "100"), Entry("name", "kelvo")});
  const std::string path = dir.Write("save.dat", before);
  TFailingSecondWrite ops;
  const std::string message =
      Message([&] { setCardEntry(path, "score", std::string(5000, '9'), ops); });
  EXPECT_NE(message.find("を保存できませんでした"), std::string::npos) << message;
  // After the fault, the card holds its old bytes, the temporary copy is removed and the old value
  // still reads back.
  EXPECT_EQ(*ReadFileBytes(path), before);
  EXPECT_FALSE(std::filesystem::exists(dir.HostPath("save[0].dat")));
  EXPECT_EQ(getCardEntry(path, "score"), "100");
}

}  // namespace
}  // namespace kelvo
