/*
 * Turns a list of path-and-contents entries into one byte string, parses such a string back with
 * every length and path checked, and writes the entries as files below a root folder.
 * WriteGamePack and ReadGamePack share one layout through PutLE and GetLE. PackPathAllowed is
 * applied at each of the three stages, so UnpackGamePack still refuses a bad path when it is
 * handed a vector that ReadGamePack never checked.
 */
#include "platform/GamePack.h"

#include <filesystem>
#include <fstream>

namespace kelvo {
namespace {

constexpr std::string_view kMagic = "KELVOPK1";

// Appends the low `bytes` bytes of value, lowest first: 0x0102 with 4 bytes gives 02 01 00 00.
void PutLE(std::string& out, uint64_t value, int bytes) {
  for (int k = 0; k < bytes; ++k) out.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
}

// Reads `bytes` little-endian bytes at `at`, moving it on; false when the pack ends first.
bool GetLE(std::string_view pack, size_t& at, int bytes, uint64_t& value) {
  // Written as a subtraction so that at + bytes cannot wrap; this relies on `at` never being past
  // the end, which holds because every caller moves it only after such a check.
  if (pack.size() - at < static_cast<size_t>(bytes)) return false;
  value = 0;
  for (int k = 0; k < bytes; ++k)
    value |= static_cast<uint64_t>(static_cast<unsigned char>(pack[at + k])) << (8 * k);
  at += static_cast<size_t>(bytes);
  return true;
}

}  // namespace

bool PackPathAllowed(std::string_view path) {
  if (path.empty() || path.size() > kMaxPackPathBytes || path.front() == '/') return false;
  size_t start = 0;
  for (;;) {
    const size_t slash = path.find('/', start);
    const std::string_view name = path.substr(
        start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // Every name between slashes is checked, so "a//b", "a/" and "a/../b" are all refused.
    if (name.empty() || name == "." || name == "..") return false;
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  for (char c : path)
    if (c == '\\' || c == '\0') return false;
  return true;
}

std::string WriteGamePack(const std::vector<TPackEntry>& entries) {
  std::string out(kMagic);
  PutLE(out, entries.size(), 4);
  for (const TPackEntry& entry : entries) {
    if (!PackPathAllowed(entry.Path)) throw EGamePackError("not a path of a pack: " + entry.Path);
    PutLE(out, entry.Path.size(), 4);
    out += entry.Path;
    PutLE(out, entry.Bytes.size(), 8);
    out += entry.Bytes;
  }
  return out;
}

std::vector<TPackEntry> ReadGamePack(std::string_view pack) {
  // substr clamps to the size, so a pack shorter than the magic compares unequal instead of
  // throwing.
  if (pack.substr(0, kMagic.size()) != kMagic) throw EGamePackError("not a game pack");
  size_t at = kMagic.size();
  uint64_t count = 0;
  if (!GetLE(pack, at, 4, count)) throw EGamePackError("the pack is cut short");
  std::vector<TPackEntry> entries;
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t pathLength = 0, size = 0;
    // The limit and the bytes left are both checked before substr, so a forged length can neither
    // overrun the pack nor build a huge string.
    if (!GetLE(pack, at, 4, pathLength) || pathLength > kMaxPackPathBytes ||
        pack.size() - at < pathLength)
      throw EGamePackError("the pack is cut short");
    TPackEntry entry;
    entry.Path = std::string(pack.substr(at, pathLength));
    at += pathLength;
    if (!PackPathAllowed(entry.Path)) throw EGamePackError("a path leaves the game: " + entry.Path);
    if (!GetLE(pack, at, 8, size) || pack.size() - at < size)
      throw EGamePackError("the pack is cut short: " + entry.Path);
    entry.Bytes = std::string(pack.substr(at, size));
    at += size;
    entries.push_back(std::move(entry));
  }
  // Bytes past the last counted entry make the whole pack invalid.
  if (at != pack.size()) throw EGamePackError("bytes after the last entry of the pack");
  return entries;
}

void UnpackGamePack(const std::vector<TPackEntry>& entries, const std::string& root) {
  namespace fs = std::filesystem;
  const fs::path base = fs::path(root);
  for (const TPackEntry& entry : entries) {
    if (!PackPathAllowed(entry.Path)) throw EGamePackError("a path leaves the game: " + entry.Path);
    // Every folder on the way is made here or is a real folder, never a link.
    fs::path place = base;
    const fs::path relative(entry.Path);
    // The last name is the file itself, so it is only tested for being a link; each earlier name
    // is made when absent and must then be a real directory.
    for (auto it = relative.begin(); it != relative.end(); ++it) {
      place /= *it;
      std::error_code ec;
      const fs::file_status status = fs::symlink_status(place, ec);
      if (fs::is_symlink(status)) throw EGamePackError("a path goes through a link: " + entry.Path);
      if (std::next(it) == relative.end()) break;
      if (!fs::exists(status)) fs::create_directory(place, ec);
      if (!fs::is_directory(fs::symlink_status(place, ec)))
        throw EGamePackError("cannot make the folder of " + entry.Path);
    }
    // trunc replaces an existing file; a failure to open or to write shows up when flush fails.
    std::ofstream out(place, std::ios::binary | std::ios::trunc);
    out.write(entry.Bytes.data(), static_cast<std::streamsize>(entry.Bytes.size()));
    if (!out.flush()) throw EGamePackError("cannot write " + entry.Path);
  }
}

}  // namespace kelvo
