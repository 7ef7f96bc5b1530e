// Processes: creation, the run loop with its budgets, calls and returns, releasing, marking,
// freeing and the debugger's stack text. The instructions themselves are in Interpreter.cpp.
#include "vm/Process.h"

#include <algorithm>
#include <new>

#include "platform/Errors.h"
#include "platform/ShiftJis.h"
#include "values/ScriptError.h"
#include "vm/CodeCheck.h"
#include "vm/Collector.h"
#include "vm/Conversions.h"
#include "vm/Diagnostics.h"
#include "vm/Interpreter.h"
#include "vm/StackCells.h"
#include "platform/Texts.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

namespace {

// Both CreateProcess and EnterCall go through here, so a function without a code block raises a
// malformed-code error and every block is checked before a frame runs it.
const TCodeBlock& CodeOf(TNormalFunction* function) {
  if (!function->Code) ThrowMalformedCode();
  CheckCode(*function->Code);
  return *function->Code;
}

// When the stack is already released the trace is empty, and only the message is reported.
void ReportRunError(TVirtualMachine& vm, TProcess* process, const std::string& message) {
  std::string text = message;
  std::string trace = ProcessTrace(process);
  if (!trace.empty()) text += "\n" + trace;
  ReportProcessError(vm, text);
}

// Clears CurrentProcess when it points at this process, so the run state is never left pointing at
// freed memory.
void DestroyProcess(TProcess* process) {
  TRunState& rs = process->Vm().RunState();
  if (rs.CurrentProcess == process) rs.CurrentProcess = nullptr;
  delete process;
}

}  // namespace

void ReportProcessError(TVirtualMachine& vm, const std::string& text) {
  vm.Diagnostics().ReportError(text);
}

void ThrowStackOverflow() { throw EScriptError(Say(TText::StackOverflow)); }

// The last cell of the block becomes the outermost frame's this cell. The three counts taken here
// are undone in the destructor.
TProcess::TProcess(TVirtualMachine& vm, TInstance* receiver)
    : THostObject(vm.Hosts(), kHostKind), vm_(vm) {
  base_ = vm.StackBlocks().Take();
  vm.Allocator().NoteHeld(1);
  ++vm.RunState().LiveProcesses;
  ++vm.RunState().LiveStacks;
  ClearCell(StackEnd()[-1]);  // a reused block holds old cells
  SetObject(StackEnd()[-1], receiver);
}

// Releases no cells itself: FreeProcess calls ReleaseStack before any process is destroyed.
TProcess::~TProcess() {
  vm_.StackBlocks().Give(base_);
  vm_.Allocator().NoteHeld(-1);
  --vm_.RunState().LiveProcesses;
  --vm_.RunState().LiveStacks;
}

TProcess* CreateProcess(TVirtualMachine& vm, TInstance* instance, std::string_view methodName,
                        std::span<const TScriptValue> args) {
  // Raises before any block is taken, so a failed start leaves nothing to free.
  if (!instance) throw EScriptError(Say(TText::NoObject));
  TRTTI* cls = instance->Class;
  TFunction* chosen = nullptr;
  const TCodeBlock* code = nullptr;
  if (!methodName.empty()) {
    if (methodName == "constructor")
      chosen = cls->ConstructorOf();
    else if (methodName == "destructor")
      chosen = cls->DestructorOf();
    else
      chosen = cls->FirstMethodNamed(methodName);
    if (!chosen) throw EScriptError(Say(TText::UndefinedMethod, methodName));
    if (chosen->IsNative()) throw EScriptError(Say(TText::NativeNotCallable, chosen->GetName()));
    code = &CodeOf(AsBytecode(chosen));
  } else {
    if (!cls->MainCode) ThrowMalformedCode();
    CheckCode(*cls->MainCode);
    code = cls->MainCode.get();
  }
  TNormalFunction* function = AsBytecode(chosen);
  const int32_t locals = function ? function->LocalNames.Count() : 0;
  // Locals and arguments may each take at most half the block (32768 of 65536 cells). Both checks
  // run before the process exists.
  if (locals > TProcess::kStackCells / 2) ThrowStackOverflow();

  if (args.size() > static_cast<size_t>(TProcess::kStackCells / 2)) ThrowStackOverflow();
  const auto argCount = static_cast<int32_t>(args.size());
  auto* process = new TProcess(vm, instance);
  // The this cell is the last cell of the block.
  TScriptValue* thisCell = process->StackEnd() - 1;
  // Argument i lies i + 1 cells below the this cell.
  for (int32_t i = 0; i < argCount; ++i) {
    // The cell is cleared before the copy, as the this cell was in the constructor.
    ClearCell(thisCell[-1 - i]);
    CopyVal(thisCell[-1 - i], args[static_cast<size_t>(i)]);
  }
  // The record takes the 4 cells below the last argument. With 2 arguments and the this cell at
  // End-1, the record spans End-7 to End-4, and FirstArg() is End-3, which is the second argument.
  auto* frame = new (thisCell - argCount - TFrame::kCells) TFrame{};
  frame->Function = function;
  frame->Code = code;
  // A null ReturnIP and a null Link mark the outermost frame; ReturnFromCall halts the process
  // when it reaches that frame.
  frame->ReturnIP = nullptr;
  frame->ThisRef = thisCell;
  frame->Link = nullptr;
  frame->ArgCount = argCount;
  frame->LocalCount = locals;
  process->Frame = frame;
  process->ThisCell = thisCell;
  TScriptValue* local0 = frame->Local0();
  for (int32_t k = 0; k < locals; ++k) ClearCell(local0[-k]);  // the locals start null
  // An empty operand stack is SP == OperandTop(); with no locals, that is the record's own
  // address.
  process->SP = frame->OperandTop();
  process->IP = code->Code.data();
  return process;
}

// Run sets Used equal to Budget before each slice. Taking off what is left yields the amount spent
// (30 of 100 left gives 70), and the zero Budget leaves nothing more to spend.
void Suspend(TProcess* process) {
  process->Suspended = true;
  process->Used -= process->Budget;
  process->Budget = 0;
}

void Halt(TProcess* process) {
  process->Halted = true;
  process->Used -= process->Budget;
  process->Budget = 0;
}

// Follows RunOuter from the current process, so every Run that is active on the chain sees its
// process halted.
void HaltRunChain(TVirtualMachine& vm) {
  for (TProcess* p = vm.RunState().CurrentProcess; p != nullptr; p = p->RunOuter) Halt(p);
}

void ReleaseStack(TProcess* process) {
  // Runs at most once, because StackReleased is set at the end. Halt comes first so the process
  // cannot run on over released cells.
  if (!process || process->StackReleased) return;
  Halt(process);
  TVirtualMachine& vm = process->Vm();
  auto drop = [&vm](TScriptValue& cell) {
    // Clearing the cell before the release means a cell is never released twice, even when Release
    // raises.
    TScriptValue old = cell;
    ClearCell(cell);  // a released cell never counts again
    try {
      Release(old);
    } catch (...) {
      // The process is ending anyway: what its cells' release raised is only logged.
      vm.Diagnostics().ReportError(CaughtErrorText(), false);
    }
  };
  process->ForEachStackCell(drop);
  // After the outermost return Frame is null and the stack walk visits nothing, so the result cell
  // has to be released on its own.
  if (process->ResultCell) drop(*process->ResultCell);
  process->StackReleased = true;
}

void TProcess::ForEachHeldValue(const std::function<void(const TScriptValue&)>& visit) const {
  // Mirrors ReleaseStack: the result cell is visited separately because the frame walk stops at a
  // null Frame.
  if (StackReleased) return;
  ForEachStackCell(visit);
  if (ResultCell) visit(*ResultCell);
}

void MarkProcess(TCollector& collector, const TProcess* process) {
  if (process) collector.MarkHeld(*process);
}

void FreeProcess(TProcess* process) {
  if (!process) return;
  // The cells are released at once even when destruction has to wait for an active Run.
  ReleaseStack(process);
  if (process->Running > 0) {
    process->FreePending = true;  // destroyed when its own Run ends
    return;
  }
  DestroyProcess(process);
}

void Run(TProcess* process, int32_t budget) {
  if (!process) return;
  if (budget <= 0) budget = TRunState::kStandardBudget;
  // A process with no frame or one already halted is left untouched.
  if (!process->Frame || process->Halted) return;
  // A process is never run from inside its own run (one of its natives): its stack is in use.
  if (process->Running > 0) return;

  TVirtualMachine& vm = process->Vm();
  TRunState& rs = vm.RunState();
  // The previous current process is kept in RunOuter and is restored when this Run ends, which is
  // how nested runs started from natives form the chain.
  TProcess* const outer = rs.CurrentProcess;
  rs.CurrentProcess = process;
  process->RunOuter = outer;
  process->Suspended = false;
  ++process->Running;
  ++rs.RunNesting;
  try {
    // The check sits inside the try so that going too deep is reported as an error of this process
    // and the counters below are still restored.
    if (rs.RunNesting > TRunState::kMaxRunNesting) throw EScriptError(Say(TText::ProcessesTooDeep));
    while (budget > 0 && !process->Suspended && !process->Halted) {
      // Each slice is capped by the step allowance. With GlobalBudget 1 (step), only one unit runs
      // before the hook is entered.
      process->Budget = std::min(budget, rs.GlobalBudget);
      process->Used = process->Budget;
      Execute(process);
      // The allowance is counted down only while it is below the standard value; at the standard
      // value it is not reduced.
      if (rs.GlobalBudget < TRunState::kStandardBudget) rs.GlobalBudget -= process->Used;
      budget -= process->Used;
      if (rs.GlobalBudget <= 0) {
        if (rs.DebugHook) {
          rs.DebugStopped = true;
          rs.GlobalBudget = 0;
          struct Clear {
            bool& flag;
            ~Clear() { flag = false; }
          } clear{rs.DebugStopped};
          rs.DebugHook->Stopped(vm, *process);
        } else {
          rs.GlobalBudget = TRunState::kStandardBudget;  // no debugger: the allowance is lifted
        }
        // When the user chose a small allowance, the rest of this Run's budget is cut to it so
        // that the next slice stops again.
        if (rs.GlobalBudget < TRunState::kStandardBudget) budget = rs.GlobalBudget;
      }
    }
    // The preemption flag is set only when the whole budget was spent, not when the process
    // suspended or halted.
    if (budget <= 0 && rs.PreemptionCheck) rs.Preempted = true;
  } catch (...) {
    // A process run is a boundary: whatever ended the process is reported, and the rest of
    // the system goes on.
    ReportRunError(vm, process, CaughtErrorText());
    // The stack release also halts the process, so a failed process never runs again.
    process->ErrorCode = 2;
    ReleaseStack(process);
  }
  --rs.RunNesting;
  --process->Running;
  process->RunOuter = nullptr;
  rs.CurrentProcess = outer;
  // Destroys a process that was freed from one of its own natives now that its Run has ended.
  if (process->FreePending && process->Running == 0) DestroyProcess(process);
}

void EnterCall(TProcess* process, int32_t argCount, TNormalFunction* function,
               const uint8_t* returnIP) {
  const TCodeBlock& code = CodeOf(function);
  TScriptValue* sp = process->SP;
  // The receiver is the lowest of the pushed cells, at sp + argCount, and the arguments fill sp up
  // to the cell below it. It must lie inside the caller's operand stack.
  TScriptValue* thisCell = sp + argCount;
  if (argCount < 0 || !process->Frame || thisCell >= process->Frame->OperandTop())
    ThrowMalformedCode();
  const int32_t locals = function->LocalNames.Count();
  // There must be room for the record, the locals and the push slack above the base of the block.
  if (sp - process->StackBase() < TFrame::kCells + locals + TProcess::kPushSlack)
    ThrowStackOverflow();
  // With the record at sp - 4, FirstArg() equals sp, so the pushed arguments become the frame's
  // arguments without being moved.
  auto* frame = new (sp - TFrame::kCells) TFrame{};
  frame->Function = function;
  frame->Code = &code;
  frame->ReturnIP = returnIP;
  frame->ThisRef = thisCell;
  frame->Link = process->Frame;
  frame->ArgCount = argCount;
  frame->LocalCount = locals;
  TScriptValue* local0 = frame->Local0();
  for (int32_t k = 0; k < locals; ++k) ClearCell(local0[-k]);  // dead stack: no release
  process->SP = frame->OperandTop();
  process->IP = code.Code.data();
  process->Frame = frame;
  process->ThisCell = thisCell;
}

bool ReturnFromCall(TProcess* process) {
  TFrame* frame = process->Frame;
  TScriptValue* sp = process->SP;
  // The operand stack must hold at least the return value, at sp.
  if (!frame || sp >= frame->OperandTop()) ThrowMalformedCode();
  // The value stays in its cell until every release is done: a release that raises leaves
  // it on the stack, where ending the process releases it.
  for (TScriptValue* cell = sp + 1; cell <= frame->Local0(); ++cell) DropObjectCell(*cell);
  TScriptValue* thisCell = frame->ThisRef;
  for (TScriptValue* cell = frame->FirstArg(); cell <= thisCell; ++cell) DropObjectCell(*cell);
  *thisCell = *sp;  // moves: no counting; the cells below the new top are dead
  process->SP = thisCell;
  process->IP = frame->ReturnIP;
  TFrame* link = frame->Link;
  process->Frame = link;
  // When the outermost frame returns, the value stays in the block's last cell as the process
  // result.
  if (!link) {
    process->ResultCell = thisCell;
    Halt(process);
    return false;
  }
  process->ThisCell = link->ThisRef;
  return true;
}

// Walks the frames the same way ForEachStackCell does, adding a header line before each frame's
// cells. The final line is the block's last cell, which holds the receiver or the result.
void DumpStack(const TProcess* process, std::vector<std::string>& lines) {
  if (!process || process->StackReleased) return;
  const TVirtualMachine& vm = process->Vm();
  TScriptValue* from = process->SP;
  for (TFrame* frame = process->Frame; frame; frame = frame->Link) {
    lines.push_back("stacks");
    for (TScriptValue* cell = from; cell <= frame->Local0(); ++cell)
      lines.push_back(ValToText(vm, *cell));
    lines.push_back("args/this " + std::to_string(frame->ArgCount));
    TScriptValue* thisCell = frame->ThisRef;
    for (TScriptValue* cell = thisCell - frame->ArgCount; cell <= thisCell; ++cell)
      lines.push_back(ValToText(vm, *cell));
    from = thisCell + 1;
  }
  lines.push_back("-----------");
  lines.push_back(ValToText(vm, process->StackEnd()[-1]));
}

std::string ProcessTrace(const TProcess* process) {
  if (!process || process->StackReleased) return {};
  // Deep recursion would make a trace of thousands of lines: the innermost and the outermost
  // calls are shown, and how many were left out between them.
  constexpr int kInnermost = 15;
  constexpr int kOutermost = 5;
  int frames = 0;
  for (TFrame* frame = process->Frame; frame; frame = frame->Link) ++frames;
  // Cells are omitted only above 21 frames. With 30 frames, 10 are left out: indices 0 to 14 and
  // 25 to 29 are shown.
  const int omitted = frames > kInnermost + kOutermost + 1 ? frames - kInnermost - kOutermost : 0;

  std::string trace;
  const uint8_t* ip = process->IP;
  int index = 0;
  for (TFrame* frame = process->Frame; frame; frame = frame->Link, ++index) {
    const uint8_t* at = ip;
    // The next frame, which is the caller, is placed at this frame's return address. Moving it
    // before the skip keeps the frames that are left out in step.
    ip = frame->ReturnIP;
    if (omitted && index >= kInnermost && index < kInnermost + omitted) {
      if (index == kInnermost) trace += "\n  ... " + std::to_string(omitted) + " more calls";
      continue;
    }
    const TCodeBlock* code = frame->Code;
    std::string where = "main";
    TInstance* self = GetObject(*frame->ThisRef);
    std::string cls = self ? self->Class->Name : "?";
    if (frame->Function) {
      where = frame->Function->GetName();
      if (frame->Function->OwnerClass) cls = frame->Function->OwnerClass->Name;
    }
    std::string position = "none";
    // The address may equal the end of the code but never lie outside the block.
    if (code && at >= code->Code.data() && at <= code->Code.data() + code->Code.size()) {
      // The innermost frame stands at the instruction it is executing, whose own Point lies
      // at its address; the outer frames stand after their call instructions.
      const int32_t inner = frame == process->Frame ? 1 : 0;
      position = code->PositionAt(static_cast<int32_t>(at - code->Code.data()) + inner);
    }
    const TRunState& rs = process->Vm().RunState();
    // The hook may rewrite a found position into other text, while "none" is always kept as it is.
    if (position != "none" && rs.DescribePosition) position = rs.DescribePosition(position);
    if (!trace.empty()) trace += "\n";
    trace += "  at " + cls + "." + where + " (" + position + ")";
  }
  return trace;
}

}  // namespace kelvo
