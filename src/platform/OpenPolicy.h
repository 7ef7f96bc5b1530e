#pragma once
// What a game may hand to the desktop's opener (platform/ShellOpen.h). A game comes from
// anyone, and the opener starts whatever program the desktop has for a target: a "file:"
// address of a desktop entry, or a program in the game's folder, would run code. Every target
// a game supplies (the Ranking page, the help file, the About window's web label) goes through
// JudgeOpenTarget first, and only what it allows is opened:
// - a web page: an address beginning with "http://" or "https://" (in any letter case) with
//   a host after it and no control character;
// - a document of the game: a name relative to the game's folder that stays inside it
//   (platform/Confinement.h: no "..", not absolute, no symbolic link on the way), names a
//   regular file, and has one of the extensions .html, .htm, .txt, .md or .pdf (any case).
// Everything else is refused with a reason.
#include <string>
#include <string_view>

namespace kelvo {

enum class TOpenKind { WebPage, Document, Refused };

struct TOpenDecision {
  TOpenKind Kind = TOpenKind::Refused;
  // What to hand to the opener: the address itself, or the document's host path (UTF-8).
  std::string Target;
  // Why it is refused (English), for the message and the log line.
  std::string Reason;
};

// Whether the text begins with "http://" or "https://" (in any letter case).
bool IsWebAddress(std::string_view address);

// `address` as the game gave it (Shift-JIS); `gameDir` the game's folder (a system path; ""
// when there is none, which refuses every document).
TOpenDecision JudgeOpenTarget(std::string_view address, std::string_view gameDir);

}  // namespace kelvo
