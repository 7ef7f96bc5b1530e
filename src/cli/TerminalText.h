#pragma once
// Text for the terminal, one item per line.
#include <string>

namespace kelvo::cli {

// The Shift-JIS text as UTF-8, with control bytes written as \n, \r, \t or \xNN so that the
// text stays on one line.
std::string TerminalText(const std::string& sjis);
// The same, appended to `out`.
void AppendTerminalText(std::string& out, const std::string& sjis);

}  // namespace kelvo::cli
