/*
 * Reads and rewrites memory card files: a fixed-size header, a little-endian entry count, then
 * entries each made of a key length, the key, a NUL, a value length and the value. TCardImage
 * parses a whole file once, raising ECardDamaged at the first field that does not fit, and
 * remembers where each entry starts and ends. With that, With splices a new entry into a copy of
 * the original bytes and leaves the rest byte for byte. ReadCard turns read problems and damage
 * into script errors naming the path, and setCardEntry writes the spliced image through
 * ReplaceFileContents with a free "[n]" copy name beside the card.
 */
#include "natives/MemCard.h"

#include <algorithm>
#include <optional>

#include "platform/Texts.h"
#include "platform/Files.h"
#include "platform/LittleEndian.h"
#include "platform/Paths.h"
#include "platform/ShiftJis.h"
#include "values/ScriptError.h"

namespace kelvo {
namespace {

// Overwrites four bytes at `at` in place; the string must already reach at + 4.
void PutInt(std::string& bytes, size_t at, int32_t value) {
  std::string le;
  AppendInt32LE(le, value);
  bytes.replace(at, le.size(), le);
}

// The key's length excludes its NUL, and the value gets no terminator: a 3-byte key with a 5-byte
// value makes 4 + 3 + 1 + 4 + 5 = 17 bytes.
void AppendEntry(std::string& bytes, std::string_view key, std::string_view value) {
  AppendInt32LE(bytes, static_cast<int32_t>(key.size()));
  bytes += key;
  bytes += '\0';
  AppendInt32LE(bytes, static_cast<int32_t>(value.size()));
  bytes += value;
}

// Reads through the bytes, raising ECardDamaged for anything the file cannot hold.
class TCardReader {
 public:
  // The reader keeps a reference, so the bytes must outlive it.
  explicit TCardReader(const std::string& bytes) : bytes_(bytes) {}
  size_t Offset() const { return at_; }
  void Skip(size_t n, const char* what) {
    // at_ never passes the size, so the subtraction cannot underflow and a huge n cannot wrap the
    // check.
    if (n > bytes_.size() - at_) throw ECardDamaged(std::string(what) + " past the end");
    at_ += n;
  }
  int32_t Int(const char* what) {
    Need(4, what);
    const int32_t v = Int32LE(bytes_.data() + at_);
    at_ += 4;
    return v;
  }
  // A length that must be at least 0 and fit in the rest of the file.
  size_t Length(const char* what) {
    const int32_t n = Int(what);
    // Checking the length against the rest here lets a corrupt length fail before anything is
    // allocated for it.
    if (n < 0) throw ECardDamaged(std::string("negative ") + what);
    Need(static_cast<size_t>(n), what);
    return static_cast<size_t>(n);
  }
  std::string Bytes(size_t n, const char* what) {
    Need(n, what);
    std::string s = bytes_.substr(at_, n);
    at_ += n;
    return s;
  }

 private:
  void Need(size_t n, const char* what) const {
    if (n > bytes_.size() - at_) throw ECardDamaged(std::string(what) + " past the end");
  }
  const std::string& bytes_;
  size_t at_ = 0;
};

void CheckKey(std::string_view key) {
  if (key.size() > kCardMaxKeyLength) throw EScriptError(Say(TText::CardKeyTooLong));
}

TCardImage ReadCard(std::string_view path) {
  TReadProblem problem = TReadProblem::None;
  std::optional<std::string> bytes = ReadFileBytes(path, kCardMaxFileBytes, &problem);
  // Too large and not a regular file get their own messages; any other failure reports only that
  // the file cannot be opened.
  if (!bytes && problem == TReadProblem::TooLarge)
    throw EScriptError(
        Say(TText::CardTooLarge, path, "more than " + SizeLimitText(kCardMaxFileBytes)));
  if (!bytes && problem == TReadProblem::NotRegularFile)
    throw EScriptError(Say(TText::FileCannotOpen, path) + " (" + ReadProblemText(problem) + ")");
  if (!bytes) throw EScriptError(Say(TText::FileCannotOpen, path));
  try {
    // The image is built inside the try so that its damage errors carry the path.
    return TCardImage(std::move(*bytes));
  } catch (const ECardDamaged& e) {
    // The damage, in the message the script's call fails with.
    throw EScriptError(Say(TText::CardDamaged, path, e.what()));
  }
}

}  // namespace

TCardImage::TCardImage(std::string bytes) : bytes_(std::move(bytes)) {
  TCardReader in(bytes_);
  in.Skip(kCardHeaderSize, "header");
  // Each entry takes at least 9 bytes, so a count larger than the file allows ends in a
  // past-the-end error instead of a long loop.
  const int32_t count = in.Int("entry count");
  if (count < 0) throw ECardDamaged("negative entry count");
  for (int32_t i = 0; i < count; ++i) {
    TCardEntry e;
    // Offset is the start of the key's length field and End the byte after the value: the span
    // With replaces.
    e.Offset = in.Offset();
    const size_t keyLength = in.Length("key");
    if (keyLength > kCardMaxKeyLength) throw ECardDamaged("key longer than 1022 bytes");
    e.Key = in.Bytes(keyLength, "key");
    if (in.Bytes(1, "key terminator")[0] != '\0') throw ECardDamaged("key without terminator");
    e.Value = in.Bytes(in.Length("value"), "value");
    e.End = in.Offset();
    entries_.push_back(std::move(e));
  }
  // Bytes after the last entry are not parsed; entriesEnd_ lets With keep them after any appended
  // entry.
  entriesEnd_ = in.Offset();
}

std::string TCardImage::Value(std::string_view key) const {
  std::string value;
  for (const TCardEntry& e : entries_)
    if (e.Key == key) value = e.Value;
  return value.substr(0, value.find('\0'));
}

std::string TCardImage::With(std::string_view key, std::string_view value) const {
  std::string out;
  // The extra 9 bytes are the two length fields and the key's NUL of an appended entry.
  out.reserve(bytes_.size() + key.size() + value.size() + 9);
  size_t copied = 0;
  bool found = false;
  for (const TCardEntry& e : entries_) {
    // Every entry with the key is replaced, duplicates included, and the entry count stays as it
    // is.
    if (e.Key != key) continue;
    out.append(bytes_, copied, e.Offset - copied);
    AppendEntry(out, key, value);
    copied = e.End;
    found = true;
  }
  if (found) return out.append(bytes_, copied, std::string::npos);
  // A new entry goes right after the last entry, before any trailing bytes, and the count just
  // after the header becomes the old count plus one.
  out.append(bytes_, 0, entriesEnd_);
  AppendEntry(out, key, value);
  out.append(bytes_, entriesEnd_, std::string::npos);
  PutInt(out, kCardHeaderSize, static_cast<int32_t>(entries_.size() + 1));
  return out;
}

std::string EmptyCardBytes() {
  std::string header = "KELVO_MEMORYCARD";
  // The magic text is padded with underscores so that, with the CRLF, the header fills exactly
  // kCardHeaderSize bytes before the zero count.
  header.resize(kCardHeaderSize - 2, '_');
  header += "\r\n";
  AppendInt32LE(header, 0);
  return header;
}

namespace {

// The names tempCopyName chooses among for a card: the card's folder (with its backslash), its
// name without extension ("untitled" when empty) and its extension, with "[n]" between.
struct TCopyNames {
  std::string Dir, Base, Ext;
  // For example, base card and extension .dat give card[0].dat, card[1].dat and so on, inside Dir.
  std::string Nth(int n) const { return Dir + Base + "[" + std::to_string(n) + "]" + Ext; }
  // Whether a file name of the folder is one of them.
  bool Names(std::string_view file) const {
    // At least three bytes must sit between base and extension, so card[].dat is refused while
    // card[12].dat passes; this rechecks what the listing's wildcard matched.
    if (file.size() < Base.size() + Ext.size() + 3 || !file.starts_with(Base) ||
        !file.ends_with(Ext))
      return false;
    const std::string_view number =
        file.substr(Base.size(), file.size() - Base.size() - Ext.size());
    return number.front() == '[' && number.back() == ']' &&
           std::all_of(number.begin() + 1, number.end() - 1,
                       [](char c) { return c >= '0' && c <= '9'; });
  }
};

TCopyNames CopyNamesOf(std::string_view path) {
  TCopyNames names{ExtractFilePath(path), ExtractBaseName(path), ExtractFileExt(path)};
  // A path without a folder puts the copies in the current directory.
  if (names.Dir.empty()) names.Dir = CurrentDir() + "\\";
  if (names.Base.empty()) names.Base = "untitled";
  return names;
}

}  // namespace

std::string tempCopyName(std::string_view path) {
  const TCopyNames names = CopyNamesOf(path);
  // The search has no upper bound: it answers the lowest n whose name is neither a file nor a
  // folder.
  for (int n = 0;; ++n) {
    std::string candidate = names.Nth(n);
    if (!FileExists(candidate) && !DirectoryExists(candidate)) return candidate;
  }
}

void RemoveStaleCardCopies(std::string_view path) {
  const TCopyNames names = CopyNamesOf(path);
  for (const DirEntry& entry : ListDirectory(names.Dir, names.Base + "[*]" + names.Ext)) {
    const std::string file = names.Dir + entry.name;
    // Removing a link named so removes the link only.
    if (names.Names(entry.name) && IsRegularFile(file)) DeleteFile(file);
  }
}

std::string getCardEntry(std::string_view path, std::string_view key) {
  // The key is checked first, so a long key fails without reading the card.
  CheckKey(key);
  return ReadCard(path).Value(key);
}

void setCardEntry(std::string_view path, std::string_view key, std::string_view value,
                  TFileOps& ops) {
  CheckKey(key);
  // Reading and splicing come first, so a card that cannot be read or is damaged is never written.
  const std::string bytes = ReadCard(path).With(key, value);
  // The limit is the one ReadCard enforces, so a saved card is never too large to read back.
  if (bytes.size() > kCardMaxFileBytes)
    throw EScriptError(Say(TText::CardNotSaved, path,
                           "it would hold more than " + SizeLimitText(kCardMaxFileBytes)));
  // A non-empty answer from ReplaceFileContents describes its failure and becomes the script
  // error.
  const std::string failure = ReplaceFileContents(path, tempCopyName(path), bytes, ops);
  if (!failure.empty()) throw EScriptError(Say(TText::CardNotSaved, path, failure));
}

}  // namespace kelvo
