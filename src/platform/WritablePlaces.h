#pragma once
// Where the player writes what it makes for a program directory: compiled classes and page
// initialisers (the cache), the settings store, and the files the games inside it write
// (memory cards, files of their "files" folder).
//
// A program directory the user can write (a build tree, a copy unpacked in a home folder)
// keeps them inside itself, in Temp and Kernel\Cookies.ini. An installed one (root-owned,
// read-only media) cannot be written, and they go to the user's folders instead:
// $XDG_CACHE_HOME/kelvo/KEY (default ~/.cache/kelvo/KEY) for the cache and
// $XDG_CONFIG_HOME/kelvo/KEY (default ~/.config/kelvo/KEY) for settings and the games' files
// (kept there below the game's path in the program directory), where KEY names the
// program directory (its letters, then a digest of its whole path), so that two installs
// never share class files.
//
// The environment variable KELVO_USER_FOLDERS=1 chooses the user's folders for any program
// directory: a run as root writes everywhere, and this is how it still takes the installed
// path (the tests use it).
#include <string>
#include <string_view>

namespace kelvo {

// True when the player writes into the program directory itself; false when it is a folder
// that exists and cannot be written, or when KELVO_USER_FOLDERS=1 is set.
bool ProgramDirIsWritable(std::string_view programDir);

// The folder that holds the cache of `programDir` (class files, page initialisers): its Temp
// when it is writable, else the user's cache folder for it. "" for an empty program directory.
std::string CacheDir(std::string_view programDir);

// The folder that holds what the user keeps for `programDir` (the settings): its Kernel when it
// is writable, else the user's configuration folder for it.
std::string ConfigDir(std::string_view programDir);

// The settings file read at start: Cookies.ini in ConfigDir; when that does not exist in the
// user's folder, the program directory's own Kernel\Cookies.ini (the installed defaults).
std::string SettingsFile(std::string_view programDir);

// Where the user's own copy of `path` lives when `path` lies in `programDir` and that cannot
// be written: the same path below ConfigDir(programDir) (the bundled game's memory card
// "Usr\files\scores.dat" becomes ...\kelvo\KEY\Usr\files\scores.dat). "" for a path that is
// written where it is (outside the program directory, or in one that can be written).
std::string UserCopyPath(std::string_view programDir, std::string_view path);

// The name of the user's folder for `programDir` below .../kelvo: "usrsharekelvo_" and 16
// hexadecimal digits of a digest of the whole path for "\usr\share\kelvo" (CacheNameOf).
std::string ProgramDirKey(std::string_view programDir);

}  // namespace kelvo
