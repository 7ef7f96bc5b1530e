#pragma once
// Where messages leave the system: one sink receives every report, once. A report is a log
// line or a message box, and it may tell of an error. The command line writes reports to the
// terminal and the log file, the window will show boxes, a console every line and a debugger
// the errors; tests collect them. Until a sink is set, reports are dropped.
//
// Reports come through the one report path, TDiagnostics (vm/Diagnostics.h), which keeps the
// program alive first. Only the grammar component hands its definition warnings to the sink
// directly: it is made before the machine and anything that could be kept alive.
//
// Once its owner gives one (ShowForPeople), the texts of reports pass through a rewrite for
// people before they reach the sink: the system object shows the paths in them as people read
// them (platform/PeoplePaths.h). Tests that collect reports see the system's own texts.
#include <functional>
#include <string>

namespace kelvo {

struct TReport {
  std::string Text;    // Shift-JIS, as every text inside the system
  bool Box = false;    // shown in a modal message box; delivering it returns when it is closed
  bool Error = false;  // something went wrong (a run-time, compile, load or file error)
  // The system's progress in detail (each source compiled, each file summed): people see it
  // only when they ask for it (--verbose).
  bool Detail = false;
  // The game's own line (its print): shown as the game wrote it.
  bool Game = false;
};

class Reporter {
 public:
  using Sink = std::function<void(const TReport& report)>;

  // `takesDetail` false: the sink shows no detail reports, so they are dropped before their
  // texts are rewritten for people.
  void SetSink(Sink sink, bool takesDetail = true) {
    sink_ = std::move(sink);
    takesDetail_ = takesDetail;
  }
  // The sink set now: a window puts its boxes after it, and sets it back when it goes.
  const Sink& CurrentSink() const { return sink_; }
  void Deliver(const TReport& report) const {
    if (!sink_ || (report.Detail && !takesDetail_)) return;
    if (!forPeople_ || report.Game) {
      sink_(report);
      return;
    }
    TReport shown = report;
    shown.Text = forPeople_(report.Text);
    sink_(shown);
  }

  // From now on the texts of reports (but the game's own lines) reach the sink as `forPeople`
  // rewrites them; empty: as they are.
  using Rewrite = std::function<std::string(const std::string& sjis)>;
  void ShowForPeople(Rewrite forPeople) { forPeople_ = std::move(forPeople); }
  // `sjis` as a report's text leaves for people (the window's own messages show this way).
  std::string ForPeople(const std::string& sjis) const {
    return forPeople_ ? forPeople_(sjis) : sjis;
  }

 private:
  Sink sink_;
  bool takesDetail_ = true;
  Rewrite forPeople_;
};

}  // namespace kelvo
