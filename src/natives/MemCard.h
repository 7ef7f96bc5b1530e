#pragma once
// Memory card files: save data as key and value pairs.
//
// Layout (little-endian signed 32-bit integers): a header of 64 bytes that is not
// interpreted, the entry count N, then N entries of key length L, the L key bytes and a zero
// byte, value length V and the V value bytes. Bytes after the last entry are kept as they are.
//
// A card is only ever read whole and replaced whole (platform/FileReplace.h): a card that is
// damaged (a count or length that is negative or reaches past the end of the file, a stored
// key longer than a key may be, a missing terminator) is never rewritten, so it never ends up
// holding less than it did.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Errors.h"
#include "platform/FileReplace.h"

namespace kelvo {

inline constexpr size_t kCardHeaderSize = 64;
inline constexpr size_t kCardMaxKeyLength = 1022;
// The largest card read, and so the largest one written: a store that would grow the card
// past it is refused and the card stays as it was.
inline constexpr size_t kCardMaxFileBytes = size_t{16} << 20;

// What is wrong with a card's bytes (an English description of the place).
class ECardDamaged : public EKelvoError {
 public:
  using EKelvoError::EKelvoError;
};

struct TCardEntry {
  size_t Offset = 0;  // where the entry's key length starts
  size_t End = 0;     // just after its value
  std::string Key;
  std::string Value;
};

// The parsed form of a card's bytes.
class TCardImage {
 public:
  // Raises ECardDamaged.
  explicit TCardImage(std::string bytes);

  const std::string& Bytes() const { return bytes_; }
  const std::vector<TCardEntry>& Entries() const { return entries_; }

  // The value of the last entry whose key equals `key` byte for byte, up to its first zero
  // byte; "" when no entry has the key.
  std::string Value(std::string_view key) const;
  // The card's bytes with `value` under `key`: every entry with the key is written anew in its
  // place, everything else is copied unchanged; without such an entry the new one is appended
  // after the last entry and the count grows by one.
  std::string With(std::string_view key, std::string_view value) const;

 private:
  std::string bytes_;
  std::vector<TCardEntry> entries_;
  size_t entriesEnd_ = 0;
};

// The bytes of a card without entries.
std::string EmptyCardBytes();

// The temporary copy's name for rewriting `path`: the directory of path, the file name without
// extension ("untitled" when empty) followed by "[n]" and the extension, with the first
// n = 0, 1, 2 … that names no existing file.
std::string tempCopyName(std::string_view path);

// Removes the temporary copies a save of the card at `path` left behind when it was cut short
// (the program killed while it wrote): every regular file beside the card named as
// tempCopyName names them, the card's name followed by "[n]" and its extension.
void RemoveStaleCardCopies(std::string_view path);

// The card file's value under `key`. Raises EScriptError: a key longer than kCardMaxKeyLength
// ("メモリーカードの項目名が長すぎます"), a card that cannot be read, a damaged card.
std::string getCardEntry(std::string_view path, std::string_view key);
// Stores `value` under `key` in the card file, replacing the file through a temporary copy
// named by tempCopyName. Raises EScriptError as getCardEntry does, and when the new card
// could not be saved or would hold more than kCardMaxFileBytes (the old one is then
// unchanged).
void setCardEntry(std::string_view path, std::string_view key, std::string_view value,
                  TFileOps& ops = TFileOps::System());

}  // namespace kelvo
