#pragma once
// The debugger from a terminal (`kelvo debug`): commands one a line, each printing what the
// debugger window's list would show, in the same texts.
//
//   frames N           run N frame passes; a stop ends them early ("停止中")
//   step               one instruction of the held process, then the listing line of the next
//   continue           the held process runs on
//   until $ADDR        runs on until the next instruction is at ADDR in the held code block
//   stop               suspends the current process and stops at the next instruction
//   list, stack        the held process's listing; its stack, then "proc.sp = N"
//   dump CLASS [FUNC]  the listing of a class's main code (or a method), then its
//                      compiled-code information
//   gc                 the leak check and collection, then the object list
//   files              the names of the resource tree
//   profile [start | number | total | average | passes]
//                      the analyzer's result table (in that order), or a new measurement
//   quit               ends the session
//
// Lines are Shift-JIS text; the caller turns them into what the terminal shows.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelvo {

class TDebugger;
class TTimeAnalyzer;

class TDebugTerminal {
 public:
  // `pass` runs one frame-loop pass and answers false once the run has ended (the game closed
  // its window); `readLine` answers false at the end of the input.
  TDebugTerminal(TDebugger& debugger, TTimeAnalyzer& analyzer, std::function<bool()> pass,
                 std::function<bool(std::string&)> readLine,
                 std::function<void(const std::string&)> writeLine);
  ~TDebugTerminal();
  TDebugTerminal(const TDebugTerminal&) = delete;
  TDebugTerminal& operator=(const TDebugTerminal&) = delete;

  // Carries out commands until quit or the end of the input.
  void Run();

  // The one line every unknown command and bad argument gets.
  static const char* const kHelp;

 private:
  // Carries out one command line; `held` tells whether a stop holds. Answers false for quit.
  bool Command(const std::string& line, bool held);
  // During a stop: reads and carries out one command.
  void WaitDuringStop();
  void Frames(int64_t count);
  void Print(const std::vector<std::string>& lines);
  void Profile(const std::string& argument);

  TDebugger& debugger_;
  TTimeAnalyzer& analyzer_;
  std::function<bool()> pass_;
  std::function<bool(std::string&)> readLine_;
  std::function<void(const std::string&)> writeLine_;
  bool ended_ = false;  // quit, the end of the input, or the run ended
};

}  // namespace kelvo
