#pragma once
// The debugger: what the debugger window shows and what its buttons do, without a display.
// Two faces use it, the window and the terminal of `kelvo debug`.
//
// A stop: when the step allowance of the machine (GlobalBudget) is spent — after a step, at a
// breakExec(), after "停止" — the process that was running is held. The debugger refreshes its
// lists, tells the face (OnStop), and lets the face handle one message or command at a time
// (WaitForCommand) until the allowance is given again: 1 by a step, unlimited by 実行. The
// frame loop does nothing meanwhile, so the game waits while the stop holds.
//
// Run to an address (まで実行): the held process's code block gets a break address; every
// process then runs one instruction at a time and the next stop shown is the one whose next
// instruction is at that address in that block.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "vm/Process.h"

namespace kelvo {

class TCodeBlock;
class TKelvoSystem;
class TPlayer;

class TDebugger : public TDebugStopHook {
 public:
  // Installs itself as the machine's stop hook and the collector's way to show the window;
  // the destructor takes both back.
  TDebugger(TKelvoSystem& system, TPlayer& player);
  ~TDebugger() override;
  TDebugger(const TDebugger&) = delete;
  TDebugger& operator=(const TDebugger&) = delete;

  // ---- What the window shows ----
  // "停止中" while a stop holds; otherwise the frame loop's status line.
  std::string Caption() const;
  // "Preempted" or "not Preempted" after the last frame-loop pass.
  const std::string& LPre() const;
  // The run switch of the frame loop ("自動実行").
  bool& CheckExec();
  std::vector<std::string> ListFunc;   // "関数": "- Main -" after a stop's refresh
  std::vector<std::string> ListVar;    // "変数": not filled
  std::vector<std::string> ListOpr;    // "機械語": listings, code dumps, FormScr.Test
  std::vector<std::string> ListStack;  // "スタック"
  std::vector<std::string> LFiles;     // the names of the resource tree
  // The object list: the leak check's lines and a code dump's information.
  std::vector<std::string> ListObj;
  std::string EBreak = "$0000ffff";
  std::string Edit1;
  std::string EClass;
  std::string EFunc;

  // ---- A stop ----
  TProcess* Held() const { return held_; }
  bool Holding() const { return held_ != nullptr; }
  // Stops begun so far (the terminal's "frames" ends at one).
  int64_t StopCount() const { return stops_; }
  // Why the stop began: a step or a run to an address ended (the face shows where the
  // process stands), or anything else (breakExec(), 停止).
  enum class TStopKind { Stopped, Stepped };
  // The face: shows the window (or prints) when a stop begins and when the leak check lists
  // an object; handles one message or command during a stop. Without WaitForCommand a stop
  // does not hold: the allowance is lifted and the process runs on.
  std::function<void(TStopKind)> OnStop;
  std::function<void()> OnShow;
  std::function<void()> WaitForCommand;
  // The face ends the program during a stop: no script instruction runs any more, the held
  // process and those that started it end, and the stop returns.
  void RequestQuit() { quit_ = true; }
  bool QuitRequested() const { return quit_; }

  // The listing of the held process's code block, and the line of the instruction it runs
  // next ("AAAAAAAA:text"; "AAAAAAAA:Halt" at the end of the code).
  std::vector<std::string> HeldListing() const;
  std::string NextInstructionLine() const;
  // The held process's stack: DumpStack's lines, then "proc.sp = " and the stack pointer as
  // the number of cells from the start of the stack block.
  std::vector<std::string> HeldStack() const;

  // ---- Buttons ----
  // ステップ実行: a held process executes one instruction and stops again.
  void Step();
  // 実行: a held process runs on.
  void RunOn();
  // まで実行: runs on until the next instruction is the one at the address EBreak names
  // ("$" and hexadecimal digits, or decimal) in the held process's code block. False when
  // EBreak names no address.
  bool RunTo();
  // 停止: suspends the current process, if any, and stops at the next instruction.
  void StopExecution();
  // "mv usr.classes project.classes": the page's classes join the project's class list.
  void MoveUsrClasses();
  // Start and Stop of the performance analyzer.
  void StartAnalyzer();
  void ShowAnalyzerResult();
  // GC: the leak check and collection; ListObj gets the leak check's lines. False when no game
  // runs (nothing happens then).
  bool CollectGarbage();
  // FormScr.Test: the markup of a list "test" holding an empty list "pages", read and written
  // back, in ListOpr.
  void MarkupTest();
  // BDispCode: the listing of EFunc of the class EClass (its main code when EFunc names no
  // bytecode function) in ListOpr, its compiled-code information in ListObj. False when
  // there is no class of that name (nothing changes then).
  bool DisplayCode();
  // EvalCache: empties ListOpr.
  void ClearListing() { ListOpr.clear(); }
  // BResume: the frame loop is driven by the player and never uninstalled, so there is
  // nothing to install again.
  void Resume() {}

  // A click on line `index` of ListOpr: "$" and the line's address into EBreak, the line
  // into Edit1.
  void ListOprClick(size_t index);
  // A click on a name of LFiles ("<root>" is the root): when the resource has a source file
  // that exists, that path becomes the loader window's current file.
  void LFilesClick(const std::string& name);
  std::string LoaderFile;  // the loader window's current file (a system path)
  std::function<void(const std::string&)> OnLoaderFile;
  // Fills LFiles with the names of the resource tree (when the window becomes active).
  void RefreshFiles();

  // ---- TDebugStopHook ----
  void Stopped(TVirtualMachine& vm, TProcess& process) override;

 private:
  // The stop's refresh: ListFunc, ListOpr (the listing) and ListStack.
  void Refresh();
  // GlobalBudget := 1; the slices of the processes that started the held one end, so that
  // the instruction after the one allowed stops whichever process runs it.
  void AllowOneInstruction();
  // Whether the process's next instruction is the run-to address.
  bool AtBreakAddress(const TProcess& process) const;

  struct TBreakAddress {
    const TCodeBlock* Code;
    int32_t Offset;
  };

  TKelvoSystem& system_;
  TPlayer& player_;
  TProcess* held_ = nullptr;
  int64_t stops_ = 0;
  bool stepping_ = false;  // the allowance was given by a step or a run to an address
  bool quit_ = false;
  std::optional<TBreakAddress> breakAddress_;
};

// The address text of EBreak: "$" and hexadecimal digits, or a decimal number; nullopt when it
// is neither or does not fit 32 bits.
std::optional<int32_t> ParseAddress(const std::string& text);

}  // namespace kelvo
