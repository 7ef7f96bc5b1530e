// kelvo debug [play options] PAGE: a headless play run driven by debugger commands read from
// standard input (app/DebugTerminal.h lists them).
#include <cstdio>
#include <iostream>
#include <string>

#include "app/DebugTerminal.h"
#include "app/Debugger.h"
#include "cli/CommandOutput.h"
#include "cli/Commands.h"
#include "platform/ShiftJis.h"
#include "platform/TerminalText.h"
#include "resources/KelvoSystem.h"

namespace kelvo::cli {

int RunDebugSession(TKelvoSystem& system, TPlayer& player, const std::function<bool()>& pass) {
  TDebugger debugger(system, player);
  // `profile` shows the session from here, unless --profile measures the whole run already.
  if (system.Tm1.Depth(0) == 0) system.Tm1.Reset();
  TCommandOutput output("debug");
  auto readLine = [](std::string& line) {
    if (!std::getline(std::cin, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    line = Utf8ToSjis(line);
    return true;
  };
  // Each line at once, so that a person at the terminal sees it before typing the next
  // command; the cells of the profile table keep their tabs.
  auto writeLine = [&output](const std::string& sjis) {
    std::string text;
    size_t start = 0;
    for (size_t tab; (tab = sjis.find('\t', start)) != std::string::npos; start = tab + 1) {
      AppendTerminalText(text, sjis.substr(start, tab - start));
      text += '\t';
    }
    AppendTerminalText(text, sjis.substr(start));
    output.Write(text + "\n");
    std::fflush(stdout);
  };
  TDebugTerminal terminal(debugger, system.Tm1, pass, readLine, writeLine);
  terminal.Run();
  return output.Finish() ? 0 : 1;
}

}  // namespace kelvo::cli
