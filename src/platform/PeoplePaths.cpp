#include "platform/PeoplePaths.h"

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/ShiftJis.h"

namespace kelvo {

namespace {

size_t CharLengthAt(std::string_view text, size_t i) {
  return IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

bool BelongsToName(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

// True when the single-byte character at `i` ends a path.
bool EndsPath(std::string_view text, size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x20 || c == 0x7F) return true;
  if (std::string_view("\"'()<>|*?:").find(static_cast<char>(c)) != std::string_view::npos)
    return true;
  return c == ' ' && i + 1 < text.size() && text[i + 1] == '\\';
}

// Where the path that begins at `start` ends.
size_t PathEnd(std::string_view text, size_t start) {
  size_t i = start + 1;
  while (i < text.size()) {
    const size_t length = CharLengthAt(text, i);
    if (length == 1 && EndsPath(text, i)) break;
    i += length;
  }
  return i;
}

// The first piece of `path` (after its leading backslash, if any): up to a backslash, a space
// or the end. Empty for a relative path when no backslash follows it.
std::string_view FirstPiece(std::string_view path) {
  const size_t from = !path.empty() && path[0] == '\\' ? 1 : 0;
  size_t end = from;
  while (end < path.size() && path[end] != '\\' && path[end] != ' ') end += CharLengthAt(path, end);
  if (from == 0 && (end == path.size() || path[end] != '\\')) return {};
  return path.substr(from, end - from);
}

// True when `piece` names a folder in `folder`.
bool IsFolderIn(std::string_view piece, std::string_view folder) {
  if (piece.empty() || piece == "." || piece == ".." || folder.empty()) return false;
  return DirectoryExists(StripTrailingBackslash(folder) + "\\" + std::string(piece));
}

// The path of `text` that begins at `i`, as people read it; "" when none begins there.
std::string ShownPathAt(std::string_view text, size_t i, std::string_view gameFolder,
                        std::string_view programDir) {
  const std::string_view piece = FirstPiece(text.substr(i));
  if (text[i] != '\\') {
    if (!IsFolderIn(piece, gameFolder) && !IsFolderIn(piece, programDir)) return {};
    return PathForPeople(text.substr(i, PathEnd(text, i) - i), {});
  }
  const std::string_view path = text.substr(i, PathEnd(text, i) - i);
  const bool inGame =
      !gameFolder.empty() && IsWithinDir(path, gameFolder) && !SamePath(path, gameFolder);
  if (!inGame && (piece.empty() || !DirectoryExists("\\" + std::string(piece)))) return {};
  return PathForPeople(path, inGame ? gameFolder : std::string_view());
}

}  // namespace

std::string PathsForPeople(const std::string& sjis, std::string_view gameFolder,
                           std::string_view programDir) {
  if (sjis.find('\\') == std::string::npos) return sjis;
  const std::string_view text = sjis;
  std::string out;
  out.reserve(sjis.size());
  char before = ' ';  // the character before (a double-byte one counts as a space)
  for (size_t i = 0; i < text.size();) {
    const size_t length = CharLengthAt(text, i);
    const char c = text[i];
    const bool mayBegin = length == 1 && !BelongsToName(before) && before != '\\' &&
                          (c == '\\' || (before != '.' && (BelongsToName(c) || c == '.')));
    if (mayBegin) {
      if (std::string shown = ShownPathAt(text, i, gameFolder, programDir); !shown.empty()) {
        out += shown;
        i = PathEnd(text, i);
        before = '/';
        continue;
      }
    }
    before = length == 1 ? c : ' ';
    out.append(text.substr(i, length));
    i += length;
  }
  return out;
}

}  // namespace kelvo
