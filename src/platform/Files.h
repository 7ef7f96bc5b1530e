#pragma once
// platform/ holds the services of the operating system the rest is written against: Shift-JIS,
// regular expressions, Windows-style paths and the file-system boundary, clocks, key state,
// byte streams, message sinks; the window, audio and image libraries only behind its own
// interfaces (SDL in platform/sdl/). It depends on nothing else of the system.
//
// The file-system boundary. The system names files with its own Windows-style Shift-JIS paths
// (platform/Paths.h); every function here takes such a path and turns it into a host path with
// ToPosixPath only at the moment it touches the disk.
//
// Mapping of a system path to a POSIX path:
// - A drive prefix "X:" is dropped: there are no drives on Linux, so "C:\x" is "/x" and the
//   drive-relative "C:x" is the relative "x". Every drive therefore names the one root.
// - A leading backslash is the root; backslashes become slashes. A forward slash separates
//   too, as it does for the Windows file services.
// - Empty components (doubled separators) are dropped, and so is a trailing separator.
//   "." and ".." components are passed on as they are.
// - Each component is converted from Shift-JIS to UTF-8 (SjisToUtf8), the encoding of file
//   names on disk.
// - Each component that does not exist with its exact case is looked up ignoring the case of
//   ASCII letters in its parent directory (games write "Kernel" and "kernel" freely). When
//   several entries match, the one that sorts first byte by byte is taken, so the choice does
//   not depend on the order of the directory listing. From the first component that exists in
//   no case on, the rest is kept as written, so that new files and directories get the name
//   the game gave them.
// - A relative system path stays relative to the current directory of the process ("C:" alone
//   is "."). The empty path, and any path holding a NUL byte, map to "", which names nothing,
//   so every service below fails on them.
// - Because a slash separates here but is an ordinary character to the path arithmetic, code
//   that confines a name to a directory with IsWithinDir must remove slashes from the name
//   first (the file natives do).
//
// FromPosixPath goes the other way: slashes become backslashes and UTF-8 becomes Shift-JIS,
// so "/opt/kelvo" is "\opt\kelvo". Characters that Shift-JIS cannot hold become "?" (such a
// name cannot be opened again through the system path).
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

// System path (Shift-JIS, backslashes) -> host path (UTF-8, slashes, letter case as on disk).
std::string ToPosixPath(std::string_view systemPath);
// Host path (UTF-8, slashes) -> system path (Shift-JIS, backslashes).
std::string FromPosixPath(std::string_view posixPath);

// The directory of the running executable as a system path, without trailing backslash.
std::string ExecutableDir();
// The current directory of the process as a system path; changing it answers success.
std::string CurrentDir();
bool SetCurrentDir(std::string_view dir);

// True when a file (not a directory) exists at the path.
bool FileExists(std::string_view path);
// True when a regular file (not a folder, a pipe or a device) exists at the path.
bool IsRegularFile(std::string_view path);
// True when a directory exists at the path.
bool DirectoryExists(std::string_view path);
// Creates the directory and every missing parent; true when the directory exists afterwards.
bool ForceDirectories(std::string_view dir);

// The largest source the system reads (class sources, resource and page files): 64 MiB. A
// larger file is refused instead of filling the memory.
inline constexpr size_t kMaxSourceBytes = size_t{64} << 20;

// Why a file could not be read.
enum class TReadProblem {
  None,
  CannotOpen,      // missing, a folder, no permission
  NotRegularFile,  // a pipe, a device or a socket: refused before anything is read
  TooLarge,        // more bytes than the reader's limit
  ReadFailed,      // an error while reading
};
// The problem as a short English phrase for messages after "FILE: " ("not a regular file (a
// pipe, a device or a socket)", "larger than 64 MiB"); `limit` is the reader's limit.
std::string ReadProblemText(TReadProblem problem, size_t limit = SIZE_MAX);

// Opens a file only when it is a regular file, so that nothing ever waits on a pipe or reads
// a device that never ends: the file is opened without blocking and checked before it is
// used. `flags` are open(2)'s (O_NONBLOCK and O_CLOEXEC are added; add O_NOFOLLOW to refuse a
// link in the last component). Answers the descriptor (blocking again), or -1 and the problem
// (CannotOpen or NotRegularFile). Every reader of the system opens its files through this.
int OpenRegularFile(const std::string& posixPath, int flags, TReadProblem* problem = nullptr);

// The whole file, or nothing when it cannot be read: missing, a folder, no permission, not a
// regular file (a pipe or a device is refused before it is opened for reading), or more than
// `limit` bytes. `problem`, when given, tells which. Every reader of a kind of data file
// passes the limit of its kind (a named constant beside it), so that no file fills the memory.
std::optional<std::string> ReadFileBytes(std::string_view path, size_t limit,
                                         TReadProblem* problem);
// The same, where only a file too large needs telling apart.
std::optional<std::string> ReadFileBytes(std::string_view path, size_t limit = SIZE_MAX,
                                         bool* tooLarge = nullptr);
// A size limit as messages show it: "64 MiB", "4 KiB", or "100 bytes" when not a whole KiB.
std::string SizeLimitText(size_t bytes);
// Creates or replaces the file with `bytes`; true when everything was written. Only a regular
// file is written: a pipe or a device in its place is refused, never waited on.
bool WriteFileBytes(std::string_view path, std::string_view bytes);
// Removes a file (not a directory); true when it was removed.
bool DeleteFile(std::string_view path);
// Renames or moves a file, replacing an existing target; true on success.
bool RenameFile(std::string_view from, std::string_view to);
// Opens a stream on a regular file (or a new one); check is_open() for success.
std::fstream OpenFileStream(std::string_view path, std::ios::openmode mode);

struct DirEntry {
  std::string name;  // Shift-JIS, without directory
  bool isDirectory = false;
};
// The entries of `dir` whose names match `pattern` ("*" any run of characters, "?" one
// character, letter case ignored), without "." and "..". Sorted ignoring case (then byte by
// byte), so the order is the same on every run. Empty when `dir` is not a directory.
std::vector<DirEntry> ListDirectory(std::string_view dir, std::string_view pattern = "*");
// The wildcard test ListDirectory uses, on Shift-JIS names.
bool MatchesWildcard(std::string_view name, std::string_view pattern);

// Packed MS-DOS date and time: the high word is (year-1980)<<9 | month<<5 | day, the low word
// hour<<11 | minute<<5 | second/2. Years before 1980 pack as 1980-01-01 00:00:00 and years
// after 2107 as 2107-12-31 23:59:58, so a packed stamp is never -1. `tm` fields are read as
// std::tm has them (tm_year from 1900, tm_mon from 0).
int32_t PackDosDateTime(const std::tm& time);
// The reverse of PackDosDateTime (seconds are even); tm_isdst is -1 (unknown).
std::tm UnpackDosDateTime(int32_t packed);

// The last modification time of a file in local time, packed as above; -1 when no file exists
// at the path (directories included).
int32_t FileAge(std::string_view path);

// The last modification time of a regular file in nanoseconds since 1970, for comparing files
// with each other; -1 when no regular file exists at the path.
int64_t FileWriteStamp(std::string_view path);

}  // namespace kelvo
