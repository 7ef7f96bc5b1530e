#pragma once
// Keeping the files a game names inside the game's own folder tree. A game folder comes from
// anyone; the names its scripts give ("../x.dat", "\etc\x", "files\save.dat") and the folder
// itself (a "files" that is a symbolic link to somewhere else) must not lead the player to
// read or write outside it.
//
// A name is confined when, read relative to the game's folder, it stays inside that folder by
// name (no ".." that climbs out, not absolute) and on disk: below the game's folder no
// component of the path, its last one and the folders on the way included, is a symbolic
// link. Components that do not exist yet are fine (a file about to be created). The game's
// folder itself may be reached through links: it is where the user put the game.
#include <string>
#include <string_view>

namespace kelvo {

// Whether `path` (a system path) lies below `root` by name and on disk, as above. When it does
// not, `why` (when given) receives an English reason for messages: "it leads out of the game's
// folder" or "it passes through the symbolic link NAME" (NAME relative to `root`, Shift-JIS).
bool StaysInsideFolder(std::string_view root, std::string_view path, std::string* why = nullptr);

// `name` as a game gives it, read relative to `root`: a slash separates as a backslash does.
// Answers the system path, or "" when the name is refused: an absolute name ("it is an
// absolute path"), the folder itself, or anything StaysInsideFolder refuses; `why` says which.
// An empty `root` (no game folder) refuses everything.
std::string ConfinedPath(std::string_view root, std::string_view name, std::string* why = nullptr);

}  // namespace kelvo
