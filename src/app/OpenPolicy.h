#pragma once
// What the player opens on the desktop for a game: a name a game supplies (its help file, the
// web address of its About window) is handed to the desktop's opener only when it is an http
// or https address, or an existing document inside the game's folder with the extension
// .html, .htm, .txt, .md or .pdf. A desktop file or a script handed to the opener could start
// a program, so nothing else is opened.
//
// The player's one seam to that rule: every opening for a game asks GameMayOpen.
#include <string>
#include <string_view>

namespace kelvo {

class TKelvoSystem;

// Whether the text is a web address the opener may be given: http:// or https:// (letter
// case ignored) at its start, with no blank or control character in it.
bool IsWebAddress(std::string_view target);
// Whether a game may have the target (a web address, or a system path in Shift-JIS) opened.
// `gameFolder` is the game's folder (a system path); empty refuses every file.
bool GameMayOpen(std::string_view target, std::string_view gameFolder);
// The game's folder: the open project's, else the folder of the page loaded last; empty
// when neither is known.
std::string GameFolder(const TKelvoSystem& system);

}  // namespace kelvo
