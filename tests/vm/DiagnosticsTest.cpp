// The one report path: every report keeps the program alive and reaches the sink once.
#include "vm/Diagnostics.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Errors.h"
#include "platform/ShiftJis.h"
#include "vm/Rtti.h"
#include "vm/VirtualMachine.h"

namespace kelvo {
namespace {

// "box:TEXT" or "log:TEXT", with "!" after the kind for errors.
std::string Event(const TReport& r) {
  // Example: an error report shown in a box with text "broken" becomes "box!:broken"; a plain log
  // line "x" becomes "log:x".
  return std::string(r.Box ? "box" : "log") + (r.Error ? "!" : "") + ":" + r.Text;
}

// Puts sink reports, keep-alive calls and skip-draw hook calls into one list, in the order they
// happen, so a test can check how they interleave.
struct Capture {
  Capture() : diagnostics(reporter) {
    reporter.SetSink([this](const TReport& r) { events.push_back(Event(r)); });
    diagnostics.SetKeepAlive([this] { events.push_back("alive"); });
    diagnostics.SetSkipDrawHook([this] { events.push_back("skipdraw"); });
  }
  // Declared before diagnostics so that it is constructed first; diagnostics is built from it in
  // the initializer list.
  Reporter reporter;
  TDiagnostics diagnostics;
  std::vector<std::string> events;
};

TEST(Diagnostics, EveryReportKeepsAliveAndReachesTheSinkOnce) {
  Capture c;
  c.diagnostics.LogLine("compiling");
  c.diagnostics.Report("shown", true);
  c.diagnostics.MessageBox("note");
  c.diagnostics.ReportError("broken");
  c.diagnostics.ReportError("quiet", false);
  c.diagnostics.Print("printed");
  // Each of the six calls gives "alive" right before its report, so keep-alive runs ahead of the
  // sink. Report(…, true), MessageBox and ReportError with no flag give boxes; ReportError(…,
  // false) gives an error log line.
  EXPECT_EQ(c.events, (std::vector<std::string>{"alive", "log:compiling", "alive", "box:shown",
                                                "alive", "box:note", "alive", "box!:broken",
                                                "alive", "log!:quiet", "alive", "log:printed"}));
}

// The rewrite for people (the paths in them) reaches every report but the game's own print
// lines, which show as the game wrote them.
TEST(Diagnostics, ReportsButTheGamesOwnLinesLeaveRewrittenForPeople) {
  Capture c;
  // Angle brackets make it plain in the events which texts went through the rewrite.
  c.reporter.ShowForPeople([](const std::string& text) { return "<" + text + ">"; });
  c.diagnostics.LogLine("compiling");
  c.diagnostics.DetailLine("detail");
  c.diagnostics.ReportError("broken");
  c.diagnostics.Print("printed");
  EXPECT_EQ(c.events, (std::vector<std::string>{"alive", "log:<compiling>", "alive", "log:<detail>",
                                                "alive", "box!:<broken>", "alive", "log:printed"}));
  // ForPeople applies the same rewrite directly, without going through a sink.
  EXPECT_EQ(c.reporter.ForPeople("box"), "<box>");
  // With no rewrite set, texts reach the sink unchanged.
  c.reporter.ShowForPeople(nullptr);
  c.diagnostics.LogLine("plain");
  EXPECT_EQ(c.events.back(), "log:plain");
}

// A sink that shows no detail reports does not get them, and their texts are not rewritten;
// a sink set later without saying so takes them again.
TEST(Diagnostics, DetailReportsAreDroppedBeforeASinkThatShowsNone) {
  Capture c;
  int rewrites = 0;
  c.reporter.ShowForPeople([&rewrites](const std::string& text) {
    ++rewrites;
    return text;
  });
  // The false flag marks this sink as one that shows no detail reports.
  c.reporter.SetSink([&c](const TReport& r) { c.events.push_back(Event(r)); }, false);
  c.diagnostics.DetailLine("summing");
  c.diagnostics.LogLine("ready");
  EXPECT_EQ(c.events, (std::vector<std::string>{"alive", "alive", "log:ready"}));
  // Only "ready" was rewritten: the detail line was dropped before the rewrite, yet keep-alive
  // still ran for it, giving two "alive" entries.
  EXPECT_EQ(rewrites, 1);
  c.reporter.SetSink([&c](const TReport& r) { c.events.push_back(Event(r)); });
  c.diagnostics.DetailLine("compiling");
  EXPECT_EQ(c.events.back(), "log:compiling");
}

TEST(Diagnostics, ApplicationErrorHandlerTellsSurfaceErrorsApart) {
  Capture c;
  c.diagnostics.HandleApplicationError(std::make_exception_ptr(EInvalidOperation("not ready")));
  c.diagnostics.HandleApplicationError(std::make_exception_ptr(std::runtime_error("list index")));
  c.diagnostics.HandleApplicationError(std::make_exception_ptr(std::bad_alloc()));
  c.diagnostics.HandleApplicationError(std::make_exception_ptr(42));
  // Only the EInvalidOperation case fires the skip-draw hook, and it shows as an error log line,
  // not a box. A std::exception shows its message, bad_alloc gives a fixed out-of-memory text, and
  // a thrown non-exception such as 42 gives "unknown error".
  EXPECT_EQ(c.events, (std::vector<std::string>{"skipdraw", "alive", "log!:not ready", "alive",
                                                "box!:list index", "alive", "box!:Out of memory",
                                                "alive", "box!:unknown error"}));
}

TEST(Diagnostics, TheMachineReportsThroughTheSamePath) {
  Reporter reporter;
  std::vector<std::string> events;
  reporter.SetSink([&events](const TReport& r) { events.push_back(Event(r)); });
  // The machine reports through this reporter, so its diagnostics reach the same sink.
  TVirtualMachine vm(reporter);
  vm.Diagnostics().SetKeepAlive([&events] { events.push_back("alive"); });
  TRTTI* cls = vm.NewClass("Base");
  cls->Compiled = true;
  // Binding a native the compiled class does not declare fails and sends one error box that names
  // the class and the native.
  EXPECT_FALSE(cls->BindNative("missing", [](TScriptValue&, int32_t) {}));
  EXPECT_EQ(events, (std::vector<std::string>{
                        "alive", "box!:" + SJ("クラスBaseのnative関数missingは未定義です")}));
}

}  // namespace
}  // namespace kelvo
