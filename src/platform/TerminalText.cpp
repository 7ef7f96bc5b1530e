/*
 * Turns the system's Shift-JIS text into UTF-8 for the terminal, either as raw lines written to a
 * stream or escaped so that control bytes cannot break a listing of one item per line. The report
 * sink joins the log line and standard error.
 */
#include "platform/TerminalText.h"

#include <algorithm>

#include "platform/ShiftJis.h"

namespace kelvo {

std::string TerminalLines(const std::string& sjis) { return SjisToUtf8(sjis); }

void AppendTerminalText(std::string& out, const std::string& sjis) {
  // Printable ASCII, as most lines are, is the same in both encodings and needs no escape.
  if (std::all_of(sjis.begin(), sjis.end(), [](char c) { return c >= 0x20 && c < 0x7F; })) {
    out += sjis;
    return;
  }
  // Escaping happens after conversion, so multi-byte UTF-8 characters, whose bytes are all 0x80 or
  // above, pass through whole. Only bytes below 0x20 and 0x7F are escaped: an escape byte, for
  // example, becomes \x1B.
  for (char c : TerminalLines(sjis)) {
    auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b != 0x7F) {
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    }
  }
}

std::string TerminalText(const std::string& sjis) {
  std::string out;
  AppendTerminalText(out, sjis);
  return out;
}

void WriteTerminalLine(std::FILE* to, const std::string& sjis) {
  const std::string line = TerminalLines(sjis) + "\n";
  std::fwrite(line.data(), 1, line.size(), to);
}

void WriteTerminalMessage(std::string_view prefix, const std::string& sjis) {
  const std::string line = std::string(prefix) + TerminalLines(sjis) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

Reporter::Sink TerminalReportSink(std::function<void(const std::string& utf8)> logLine) {
  // The log gets the text of every report, boxes included; a box also goes to standard error.
  return [logLine = std::move(logLine)](const TReport& report) {
    if (logLine) logLine(TerminalLines(report.Text));
    if (report.Box) WriteTerminalLine(stderr, report.Text);
  };
}

}  // namespace kelvo
