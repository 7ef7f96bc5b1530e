#pragma once
// The one report path of the system: every log line, message box and error report goes
// through here, and so reaches the reporter's sink once. A log line's text is not shown; what
// matters is that reporting keeps the program alive during long work (the keep-alive hook:
// the busy mark, and whatever else the player plugs in). A box shows its text in a modal
// message box.
#include <exception>
#include <functional>
#include <string>

#include "platform/Reporter.h"

namespace kelvo {

class TDiagnostics {
 public:
  explicit TDiagnostics(const Reporter& reporter) : reporter_(reporter) {}

  // Called once by every report before anything else.
  void SetKeepAlive(std::function<void()> hook) { keepAlive_ = std::move(hook); }
  // Called when a drawing surface was used in a state where it cannot work.
  void SetSkipDrawHook(std::function<void()> hook) { skipDraw_ = std::move(hook); }

  // Keeps the program alive, then hands the report to the sink (a box returns when it has
  // been closed).
  void Report(const TReport& report);
  // `Report(text, showDialog)`: a log line, or with `showDialog` a message box.
  void Report(const std::string& text, bool showDialog) { Report({text, showDialog, false}); }
  void LogLine(const std::string& text) { Report({text, false, false}); }
  // A log line of the system's progress in detail (TReport::Detail).
  void DetailLine(const std::string& text) { Report({text, false, false, true}); }
  void MessageBox(const std::string& text) { Report({text, true, false}); }
  // Something went wrong: a message box, or without `showDialog` only a log line.
  void ReportError(const std::string& text, bool showDialog = true) {
    Report({text, showDialog, true});
  }

  // A script's print(): a log line of the game's own (TReport::Game), also handed to the print
  // sink when one is set (the command line's eval writes print lines, and only those, to
  // standard output).
  void Print(const std::string& text) {
    Report({text, false, false, false, true});
    if (print_) print_(text);
  }
  void SetPrintSink(std::function<void(const std::string&)> sink) { print_ = std::move(sink); }

  // The application error handler: receives every error that escapes a window event handler.
  // A drawing surface that cannot work stops frame presentation and is only logged; anything
  // else is reported in a box.
  void HandleApplicationError(const std::exception_ptr& error);

 private:
  const Reporter& reporter_;
  std::function<void()> keepAlive_;
  std::function<void()> skipDraw_;
  std::function<void(const std::string&)> print_;
};

}  // namespace kelvo
