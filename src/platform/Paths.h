#pragma once
// Path arithmetic on the system's own paths: Windows-style Shift-JIS strings with the backslash
// as separator, an optional drive prefix ("C:") and case-insensitive comparison. A forward
// slash is an ordinary character here.
//
// Everything works character by character: a lead byte (IsLeadByte) and the byte after it are
// one character, so the trail byte 0x5C of a character such as "表" (0x95 0x5C) is never taken
// for a separator. A lead byte at the very end of a string is a character of its own.
//
// Only TempDir and CacheFileName touch the file system (they ask whether the program
// directory can be written; CacheFileName creates the cache folder); every other
// function is a pure string function. Conversion to and from the host's file names is in
// platform/Files.h.
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

// Lower-cases the ASCII letters of single-byte characters; double-byte characters (trail bytes
// included) stay as they are. The result has the same length and character boundaries.
std::string LowerCaseSjis(std::string_view text);

// The pieces of `path` between backslashes, as a Perl split at "\" gives them: empty pieces
// between two backslashes or before a leading one are kept, trailing empty pieces are dropped,
// and the empty string gives no pieces.
std::vector<std::string> SplitPath(std::string_view path);

// File-name parts. The delimiters are the backslash and the drive colon.
//   ExtractFileName("C:\a\b.txt") == "b.txt"      ExtractFilePath(...) == "C:\a\"
//   ExtractFileDir("C:\a\b.txt")  == "C:\a"       ExtractFileDir("C:\b.txt") == "C:\"
//   ExtractFileExt("C:\a.d\b.txt") == ".txt"      (the dot included; "" when there is none)
std::string ExtractFileName(std::string_view path);
std::string ExtractFilePath(std::string_view path);
std::string ExtractFileDir(std::string_view path);
std::string ExtractFileExt(std::string_view path);

// The file name without its last extension: "C:\a\b.tar.gz" gives "b.tar".
std::string ExtractBaseName(std::string_view path);

// A path as a game may write it, where a slash separates as it does for the Windows file
// services, in the system's form: every slash becomes a backslash (a slash is never the trail
// byte of a double-byte character). Page paths, linked files and the names confined to a
// game's folder pass through this before they are resolved, so that "../X/x.cmml" names the
// folder X as "..\X\x.cmml" does (and the page's folder is X, not the one before).
std::string WithBackslashes(std::string_view path);

// True for "X:\..." (drive letter, colon, backslash) and for a leading backslash.
bool IsAbsolutePath(std::string_view path);

// `path` without one trailing backslash.
std::string StripTrailingBackslash(std::string_view path);

// The directory that holds `path`, without trailing backslash: "C:\a\" gives "C:", "C:" gives "".
std::string ParentDir(std::string_view path);

// `path` read relative to `baseDir`: "." pieces are skipped, ".." steps up (above the root the
// directory becomes empty and later pieces start from there). An absolute `path` is returned
// unchanged; an empty `path` or, for a relative one, an empty `baseDir` gives "".
std::string ResolvePath(std::string_view path, std::string_view baseDir);

// True when `text` begins with `prefix`, ignoring the case of ASCII letters. The prefix must end
// on a character boundary of `text`.
bool StartsWithNoCase(std::string_view text, std::string_view prefix);

// True when `path` is `dir` or lies below it, ignoring case and one trailing backslash on each
// (C:\ab is not within C:\a).
bool IsWithinDir(std::string_view path, std::string_view dir);

// The deepest directory that holds both (as one of them is written), or "" when there is none.
std::string CommonDir(std::string_view a, std::string_view b);

// `path` written relative to `baseDir` with "..\" steps where needed: C:\a\b\c.txt relative to
// C:\a\d is ..\b\c.txt. A relative `path` is returned unchanged; a path with no common root
// (another drive) is returned as an absolute path.
std::string RelativePath(std::string_view path, std::string_view baseDir);

// `path` as a person reads it in a message: relative to `gameDir` when it lies within it
// (Hero.kelvo, shooter/Actor.kelvo), else whole; "/" in place of every backslash.
std::string PathForPeople(std::string_view path, std::string_view gameDir);

// True when both name the same path, ignoring case and one trailing backslash.
bool SamePath(std::string_view a, std::string_view b);

// The folder of the program directory's cache files: "Temp" below it, or the user's cache
// folder for it when it cannot be written (platform/WritablePlaces.h).
std::string TempDir(std::string_view programDir);

// The letters, digits, underscores and at-signs of `text` (each ".." becoming "@", double-byte
// characters dropped), then "_" and 16 hexadecimal digits of a digest of the whole text, so
// that texts differing only in the characters left out get names of their own.
std::string CacheNameOf(std::string_view text);

// The file in TempDir(programDir) that caches what is made from `path`: `prefix` followed by
// CacheNameOf(`path` relative to the program directory). Creates the cache folder when it
// does not exist.
//   CacheFileName("\opt\kelvo\kernel\Obj.kelvo", "class_", "\opt\kelvo")
//     == "\opt\kelvo\Temp\class_kernelObjkelvo_" + 16 hex digits
std::string CacheFileName(std::string_view path, std::string_view prefix,
                          std::string_view programDir);

}  // namespace kelvo
