/*
 * Keeps the console's bounded line history. Add appends and trims, Report sorts system reports
 * into error, warning or log lines and sets the banner, Printed turns the matching log line into a
 * print line, and Shown applies the errors-only filter for the view.
 */
#include "app/Console.h"

#include <regex>

#include "platform/ShiftJis.h"

namespace kelvo {

namespace {

// "FILE:LINE:COLUMN: warning: " at the start of the text, as the checker's warnings begin.
bool IsWarning(const std::string& sjis) {
  // Only the first line counts, because the lazy prefix cannot cross a line break: "a.src:12:5:
  // warning: x" matches.
  static const std::regex place(R"(^[^\r\n]*?:\d+:\d+: warning: )");
  return std::regex_search(sjis, place);
}

}  // namespace

void TConsole::Add(const std::string& sjis, TConsoleKind kind) {
  lines_.push_back({sjis, kind});
  if (lines_.size() > kMaxLines) lines_.pop_front();
  scrollToEnd_ = true;
}

void TConsole::Report(const TReport& report) {
  if (report.Detail && !ShowDetail) return;
  if (report.Error)
    Add(report.Text, TConsoleKind::Error);
  else
    Add(report.Text, IsWarning(report.Text) ? TConsoleKind::Warning : TConsoleKind::Log);
  if (report.Error && report.Box)
    banner_ = SjisToUtf8(report.Text.substr(0, report.Text.find_first_of("\r\n")));
}

void TConsole::Printed(const std::string& sjis) {
  // Only the newest line is compared, so a print matches its log line only when nothing came in
  // between.
  if (!lines_.empty() && lines_.back().Text == sjis)
    lines_.back().Kind = TConsoleKind::Print;
  else
    Add(sjis, TConsoleKind::Print);
}

std::vector<const TConsoleLine*> TConsole::Shown() const {
  std::vector<const TConsoleLine*> shown;
  for (const TConsoleLine& line : lines_)
    if (!ErrorsOnly || line.Kind == TConsoleKind::Error || line.Kind == TConsoleKind::Warning)
      shown.push_back(&line);
  return shown;
}

}  // namespace kelvo
