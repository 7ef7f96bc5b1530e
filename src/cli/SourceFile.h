#pragma once
// Reading the file a command works on, named as the user typed it (a POSIX path).
#include <cstddef>
#include <string>

namespace kelvo::cli {

// The largest source file a command reads: 64 MiB. A larger file, or one that never ends
// (a device such as /dev/zero, an endless pipe), is refused instead of filling the memory.
inline constexpr size_t kMaxSourceBytes = size_t{64} << 20;

// Reads the whole file into `out`. When it cannot be read, or holds more than
// kMaxSourceBytes, writes "kelvo COMMAND: ..." with the reason on standard error and answers
// false.
bool ReadSourceFile(const char* command, const char* path, std::string& out);

}  // namespace kelvo::cli
