#pragma once
// Reading the file a command works on, named as the user typed it (a POSIX path).
#include <string>

#include "platform/Files.h"

namespace kelvo::cli {

// Reads the whole file into `out`. When it cannot be read, is not a regular file (a pipe or a
// device such as /dev/zero is refused before it is opened for reading) or holds more than
// kMaxSourceBytes, writes "kelvo COMMAND: ..." with the reason on standard error and answers
// false.
bool ReadSourceFile(const char* command, const char* path, std::string& out);

}  // namespace kelvo::cli
