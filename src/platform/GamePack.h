#pragma once
// The game's pack: every file a game needs in a browser (its pages, classes, pictures and
// sounds, the kernel, the tones, a font) in one file the web player fetches at start.
//
// Layout (little-endian): "KELVOPK1", the number of entries (4 bytes), then each entry: the
// length of its path (4 bytes), the path (relative, "/" between names), the length of its
// contents (8 bytes), the contents.
//
// A pack is hostile input: a path that is empty, absolute, holds "\", a NUL, an empty name,
// "." or "..", or is longer than kMaxPackPathBytes is refused, and so is a length past the end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Errors.h"

namespace kelvo {

class EGamePackError : public EKelvoError {
 public:
  using EKelvoError::EKelvoError;
};

inline constexpr size_t kMaxPackPathBytes = 1024;

struct TPackEntry {
  std::string Path;  // relative, "/" between names
  std::string Bytes;
};

// Whether `path` may name an entry (see above).
bool PackPathAllowed(std::string_view path);

// The pack of the entries; an entry whose path is not allowed raises EGamePackError.
std::string WriteGamePack(const std::vector<TPackEntry>& entries);

// The entries of a pack, checked; a damaged or hostile pack raises EGamePackError naming the
// fault.
std::vector<TPackEntry> ReadGamePack(std::string_view pack);

// Writes the entries as files below the folder `root` (a host path that exists), making the
// folders between. A path that would lead out of `root`, or through a symbolic link, is
// refused with EGamePackError before anything of it is written.
void UnpackGamePack(const std::vector<TPackEntry>& entries, const std::string& root);

}  // namespace kelvo
