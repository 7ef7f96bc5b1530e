#pragma once
// Reading the file a command works on, named as the user typed it (a POSIX path).
#include <string>

namespace kelvo::cli {

// Reads the whole file; answers false with errno set when it cannot be read.
bool ReadSourceFile(const char* path, std::string& out);

// Prints "kelvo COMMAND: cannot read PATH: REASON" on stderr for the errno of a failed read.
void ReportUnreadable(const char* command, const char* path);

}  // namespace kelvo::cli
