/*
 * Runs debugger commands typed one per line and prints their results through the writeLine
 * callback. Run is the outer loop and runs each command with held false. While the debugger holds
 * a stop, it calls WaitForCommand, which the constructor points at WaitDuringStop, so commands
 * read during the stop run inside it with held true. The flag ended_ is shared by both loops: once
 * it is set, Run leaves its loop and the next stop wait asks the debugger to quit. The destructor
 * clears both callbacks, so the debugger cannot call back into a destroyed terminal.
 */
#include "app/DebugTerminal.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <sstream>
#include <utility>

#include "app/Debugger.h"
#include "app/TimeAnaResult.h"
#include "platform/ShiftJis.h"
#include "platform/TimeAnalyzer.h"

namespace kelvo {

namespace {

constexpr const char* kNothingHeld = "nothing is held: frames N runs until a stop";
constexpr const char* kStopHolds = "a stop holds: step, continue, until $ADDR, stop or quit";
constexpr const char* kNoGame = "no game is running";

// Splits on any run of whitespace. A blank line gives an empty vector, which Command treats as
// nothing to do.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Accepts only a whole non-negative decimal number. "12x" fails because the parse stops before the
// end, "-3" parses but fails the sign test, and a value too large for int64_t fails with an error
// code.
bool Count(const std::string& text, int64_t& count) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
  return error == std::errc() && end == text.data() + text.size() && count >= 0;
}

}  // namespace

const char* const TDebugTerminal::kHelp =
    "commands: frames N, step, continue, until $ADDR, stop, list, stack, "
    "dump CLASS [FUNCTION], gc, files, profile [start|number|total|average|passes], quit";

TDebugTerminal::TDebugTerminal(TDebugger& debugger, TTimeAnalyzer& analyzer,
                               std::function<bool()> pass,
                               std::function<bool(std::string&)> readLine,
                               std::function<void(const std::string&)> writeLine)
    : debugger_(debugger),
      analyzer_(analyzer),
      pass_(std::move(pass)),
      readLine_(std::move(readLine)),
      writeLine_(std::move(writeLine)) {
  // A stop shows where the held process stands: after "停止中" unless a step got it there.
  debugger_.OnStop = [this](TDebugger::TStopKind kind) {
    // A step needs no caption line, because the line of the next instruction already shows where
    // it went.
    if (kind == TDebugger::TStopKind::Stopped) writeLine_(debugger_.Caption());
    writeLine_(debugger_.NextInstructionLine());
  };
  // Every stop reads its commands through this terminal, so commands nest inside whatever pass
  // reached the stop.
  debugger_.WaitForCommand = [this] { WaitDuringStop(); };
}

TDebugTerminal::~TDebugTerminal() {
  // Cleared here so that a debugger that outlives the terminal never calls a lambda that captured
  // a dead this.
  debugger_.OnStop = nullptr;
  debugger_.WaitForCommand = nullptr;
}

void TDebugTerminal::Run() {
  std::string line;
  while (!ended_ && readLine_(line))
    if (!Command(line, false)) ended_ = true;
  // Set even when the input simply ran out, so that a stop reached later requests quit instead of
  // waiting for input that will never come.
  ended_ = true;
}

// A single command per call: the debugger calls this again and again until the stop's budget lets
// it end.
void TDebugTerminal::WaitDuringStop() {
  std::string line;
  // End of input, a quit command, or an earlier end all request quit, and that request is what
  // lets the debugger's hold loop exit.
  if (ended_ || !readLine_(line) || !Command(line, true)) {
    ended_ = true;
    debugger_.RequestQuit();
  }
}

void TDebugTerminal::Print(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) writeLine_(line);
}

// Runs up to count passes. A pass that reached a stop bumps StopCount, and the commands run during
// that stop have already printed what they showed, so the loop returns without the caption. For
// example, with frames 3 and a stop in pass 2, pass 3 never runs. frames 0 only prints the caption
// and the preemption label.
void TDebugTerminal::Frames(int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    const int64_t stops = debugger_.StopCount();
    // ended_ may also have been set inside the pass, by WaitDuringStop during a nested stop.
    if (!pass_()) ended_ = true;
    if (ended_ || debugger_.StopCount() != stops) return;
  }
  writeLine_(debugger_.Caption());
  writeLine_(debugger_.LPre());
}

void TDebugTerminal::Profile(const std::string& argument) {
  using TOrder = TTimeAnalyzer::TOrder;
  static const std::pair<const char*, TOrder> kOrders[] = {{"number", TOrder::Number},
                                                           {"total", TOrder::Total},
                                                           {"average", TOrder::Average},
                                                           {"passes", TOrder::Passes}};
  // Only resets the measurement and prints nothing.
  if (argument == "start") {
    debugger_.StartAnalyzer();
    return;
  }
  const auto* chosen = std::find_if(std::begin(kOrders), std::end(kOrders),
                                    [&argument](const auto& o) { return argument == o.first; });
  // No argument keeps the analyzer's current order. An unknown word prints help and shows nothing.
  if (!argument.empty() && chosen == std::end(kOrders)) {
    writeLine_(kHelp);
    return;
  }
  // The measurement ends first (slot 0 gets its time), then the order is made.
  debugger_.ShowAnalyzerResult();
  if (chosen != std::end(kOrders)) analyzer_.SortBy(chosen->second);
  auto tabbed = [](const std::vector<std::string>& cells) {
    std::string line;
    // Joins the cells with tabs: {"a","b","c"} gives "a\tb\tc", with no tab before the first cell.
    for (size_t i = 0; i < cells.size(); ++i) line += (i ? "\t" : "") + cells[i];
    return line;
  };
  writeLine_(tabbed(ResultTitles()));
  for (const std::vector<std::string>& row : ResultRows(analyzer_)) writeLine_(tabbed(row));
}

bool TDebugTerminal::Command(const std::string& line, bool held) {
  const std::vector<std::string> words = Words(line);
  if (words.empty()) return true;
  const std::string& command = words[0];
  const size_t arguments = words.size() - 1;
  // Commands that read or move the held process need a stop. Outside one, they print why they did
  // nothing and still return true.
  auto heldOnly = [&] {
    if (!held) writeLine_(kNothingHeld);
    return held;
  };

  // quit with extra words is not quit: it falls through to help.
  if (command == "quit" && arguments == 0) return false;
  if (command == "frames" && arguments == 1) {
    int64_t count = 0;
    // A bad count gets help even during a stop. A good count during a stop is refused, because
    // frame passes cannot run inside the stop.
    if (!Count(words[1], count))
      writeLine_(kHelp);
    else if (held)
      writeLine_(kStopHolds);
    else
      Frames(count);
  } else if (command == "step" && arguments == 0) {
    if (heldOnly()) debugger_.Step();
  } else if (command == "continue" && arguments == 0) {
    if (heldOnly()) debugger_.RunOn();
  } else if (command == "until" && arguments == 1) {
    // Returns before EBreak is touched, so the window's break address edit keeps its text when no
    // stop holds.
    if (!heldOnly()) return true;
    debugger_.EBreak = words[1];
    // False means EBreak is not a readable address. A readable address with no held code still
    // answers true.
    if (!debugger_.RunTo()) writeLine_(kHelp);
  } else if (command == "stop" && arguments == 0) {
    // Allowed with or without a stop: it suspends whichever process is current and lets one
    // instruction run.
    debugger_.StopExecution();
  } else if (command == "list" && arguments == 0) {
    if (heldOnly()) Print(debugger_.HeldListing());
  } else if (command == "stack" && arguments == 0) {
    if (heldOnly()) Print(debugger_.HeldStack());
  } else if (command == "dump" && (arguments == 1 || arguments == 2)) {
    debugger_.EClass = words[1];
    // Without a function name, DisplayCode lists the class's main code.
    debugger_.EFunc = arguments == 2 ? words[2] : std::string();
    if (!debugger_.DisplayCode()) {
      writeLine_("no class " + words[1]);
      return true;
    }
    Print(debugger_.ListOpr);
    Print(debugger_.ListObj);
  } else if (command == "gc" && arguments == 0) {
    // False when there is no root process to collect from.
    if (debugger_.CollectGarbage())
      Print(debugger_.ListObj);
    else
      writeLine_(kNoGame);
  } else if (command == "files" && arguments == 0) {
    // The names are read again before they are printed, so the list reflects the resource tree as
    // it stands now.
    debugger_.RefreshFiles();
    Print(debugger_.LFiles);
  } else if (command == "profile" && arguments <= 1) {
    Profile(arguments ? words[1] : std::string());
  } else {
    writeLine_(kHelp);
  }
  return true;
}

}  // namespace kelvo
