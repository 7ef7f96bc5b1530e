#pragma once
// Reading the file a command works on, named as the user typed it (a POSIX path).
#include <string>

#include "platform/Files.h"

namespace kelvo::cli {

// Reads the whole file into `out`. When it cannot be read, or holds more than
// kMaxSourceBytes (a larger file, or one that never ends, such as /dev/zero), writes
// "kelvo COMMAND: ..." with the reason on standard error and answers false.
bool ReadSourceFile(const char* command, const char* path, std::string& out);

}  // namespace kelvo::cli
