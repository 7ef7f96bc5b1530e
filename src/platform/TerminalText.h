#pragma once
// Where the system's text leaves for the terminal: the one place Shift-JIS becomes UTF-8 for
// standard output, standard error and the log file of the command line.
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "platform/Reporter.h"

namespace kelvo {

// The Shift-JIS text as UTF-8, its lines as they are.
std::string TerminalLines(const std::string& sjis);
// The Shift-JIS text as UTF-8, with control bytes written as \n, \r, \t or \xNN so that the
// text stays on one line (one item per line: tokens, listings).
std::string TerminalText(const std::string& sjis);
// The same, appended to `out`.
void AppendTerminalText(std::string& out, const std::string& sjis);

// The Shift-JIS text as UTF-8 lines on `to`.
void WriteTerminalLine(std::FILE* to, const std::string& sjis);
// A message of the command line on standard error: `prefix` (the host's own text, such as
// "kelvo eval: " or a path given on the command line: already UTF-8) and the system's text.
void WriteTerminalMessage(std::string_view prefix, const std::string& sjis);

// The sink of the command line's reports: message boxes go to standard error, and every
// report, boxes included, to `logLine` as a UTF-8 line (without its line end) when one is
// given: the --log file.
Reporter::Sink TerminalReportSink(std::function<void(const std::string& utf8)> logLine = {});

}  // namespace kelvo
