#include "app/Console.h"

#include <regex>

#include "platform/ShiftJis.h"

namespace kelvo {

namespace {

// "FILE:LINE:COLUMN: " at the start of a line, as compile errors and warnings begin.
TConsoleKind KindOfLogLine(const std::string& sjis) {
  static const std::regex place(R"(^[^\r\n]*?:\d+:\d+: (warning: )?)");
  std::smatch m;
  if (!std::regex_search(sjis, m, place)) return TConsoleKind::Log;
  return m[1].matched ? TConsoleKind::Warning : TConsoleKind::Error;
}

}  // namespace

void TConsole::Add(const std::string& sjis, TConsoleKind kind) {
  lines_.push_back({sjis, kind});
  if (lines_.size() > kMaxLines) lines_.pop_front();
  scrollToEnd_ = true;
}

void TConsole::LogLine(const std::string& sjis) { Add(sjis, KindOfLogLine(sjis)); }

void TConsole::Printed(const std::string& sjis) {
  if (!lines_.empty() && lines_.back().Text == sjis) lines_.back().Kind = TConsoleKind::Print;
  else Add(sjis, TConsoleKind::Print);
}

void TConsole::MessageShown(const std::string& sjis) {
  if (!lines_.empty() && lines_.back().Text == sjis) lines_.back().Kind = TConsoleKind::Error;
  else Add(sjis, TConsoleKind::Error);
  banner_ = SjisToUtf8(sjis.substr(0, sjis.find_first_of("\r\n")));
}

std::vector<const TConsoleLine*> TConsole::Shown() const {
  std::vector<const TConsoleLine*> shown;
  for (const TConsoleLine& line : lines_)
    if (!ErrorsOnly || line.Kind == TConsoleKind::Error || line.Kind == TConsoleKind::Warning)
      shown.push_back(&line);
  return shown;
}

}  // namespace kelvo
