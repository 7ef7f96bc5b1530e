#pragma once
// The system's paths in a text as people read them. Inside, paths are Windows-style
// ("\home\ann\game\Hero.kelvo"); a terminal, an editor or a file manager opens them only in the
// platform's form. Where reports leave for people (standard error, the log, the console,
// message boxes) their texts pass through here once: an absolute path becomes relative to the
// game's folder when it lies inside it ("Hero.kelvo:12:5", "shooter/Actor.kelvo"), else it is
// written whole with "/" ("/opt/kelvo/kernel/classes/game/Char.kelvo"), which opens from any
// folder; a relative one ("kernel\classes\lang\Object.kelvo") gets "/" in place of each
// backslash. The rest of the text stays as it is.
#include <string>
#include <string_view>

namespace kelvo {

// `sjis` with its system paths shown for people. `gameFolder` is the game's folder and
// `programDir` the program directory (system paths; "" when there is none).
//
// Only what surely is a path is touched, so that a backslash of other text (a "\d+" quoted
// from a pattern) stays as it is:
// - an absolute path begins with a backslash at the start of the text or after a character
//   that does not belong to a name (anything but an ASCII letter, digit, "_" or "-": so
//   "..\tmp\a" and "ファイル\tmp\a" hold one); it counts when it lies in the game's folder or
//   its first folder is one of the file system's root;
// - a relative path begins with a name after such a character (or after a double-byte one),
//   followed by a backslash; it counts when that name is a folder of the game's folder or of
//   the program directory.
// A path ends before a control character, one of " ' ( ) < > | * ? :, or a space followed by a
// backslash (the next path); spaces and double-byte characters inside it are kept.
std::string PathsForPeople(const std::string& sjis, std::string_view gameFolder,
                           std::string_view programDir);

}  // namespace kelvo
