/*
 * Implements the debugger: it holds stopped processes, steers how far the machine runs, and fills
 * the lists that the window and the terminal show. The constructor makes this object the run
 * state's DebugHook and forwards the collector's request to show the debugger to OnShow. Stopped
 * holds a process by calling WaitForCommand while GlobalBudget is zero or less. Step, RunTo and
 * StopExecution set the budget to 1, RunOn sets the standard budget, and quit_ makes the hold end.
 * The public list fields (ListOpr, ListStack, ListObj, LFiles, and others) are filled here and
 * read by the views.
 */
#include "app/Debugger.h"

#include <charconv>
#include <cstdio>
#include <exception>

#include "app/Player.h"
#include "code/CodeListing.h"
#include "code/CompiledInfo.h"
#include "code/Instructions.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/ShiftJis.h"
#include "resources/ClassResource.h"
#include "resources/KelvoSystem.h"
#include "resources/SGML.h"
#include "vm/Collector.h"
#include "vm/MachineListingNames.h"
#include "vm/Rtti.h"
#include "vm/VirtualMachine.h"
#include "platform/Texts.h"

namespace kelvo {

namespace {

// "AAAAAAAA": an instruction address as the listing writes it.
std::string AddressText(int32_t offset) {
  char text[16];
  // Eight uppercase hex digits with zero padding, for example 28 gives "0000001C". The unsigned
  // cast prints a negative offset as its two's-complement bits.
  std::snprintf(text, sizeof text, "%08X", static_cast<uint32_t>(offset));
  return text;
}

// The markup FormScr.Test reads: a list "test" holding an empty list "pages".
constexpr const char* kMarkupTestText =
    "<resourcelist name=\"test\">\r\n <resourcelist name=\"pages\">\r\n </resourcelist>\r\n"
    "</resourcelist>\r\n";

}  // namespace

// "$1C" reads as hex (28) and "42" as decimal. A lone "$", an empty text, a sign or any trailing
// character give nullopt. Decimal values above INT32_MAX are refused, but any 32-bit hex value is
// accepted and cast, so "$FFFFFFFF" gives -1.
std::optional<int32_t> ParseAddress(const std::string& text) {
  const bool hex = !text.empty() && text[0] == '$';
  const char* first = text.data() + (hex ? 1 : 0);
  const char* last = text.data() + text.size();
  if (first == last) return std::nullopt;
  uint32_t value = 0;
  const auto [end, error] = std::from_chars(first, last, value, hex ? 16 : 10);
  if (error != std::errc() || end != last) return std::nullopt;
  if (!hex && value > 0x7FFFFFFFu) return std::nullopt;
  return static_cast<int32_t>(value);
}

TDebugger::TDebugger(TKelvoSystem& system, TPlayer& player) : system_(system), player_(player) {
  system_.Vm.RunState().DebugHook = this;
  system_.Vm.Collector().ShowDebugger = [this] {
    if (OnShow) OnShow();
  };
}

TDebugger::~TDebugger() {
  // Cleared only while it still points here, so a hook installed by another object is left alone.
  if (system_.Vm.RunState().DebugHook == this) system_.Vm.RunState().DebugHook = nullptr;
  system_.Vm.Collector().ShowDebugger = nullptr;
}

// ---- What the window shows ----

std::string TDebugger::Caption() const {
  return Holding() ? Say(TText::StatusHolding) : player_.Loop.caption;
}

const std::string& TDebugger::LPre() const { return player_.Loop.preemptionLabel; }

bool& TDebugger::CheckExec() { return player_.Loop.runSwitch; }

// ---- A stop ----

void TDebugger::Stopped(TVirtualMachine& vm, TProcess& process) {
  TRunState& rs = vm.RunState();
  // While a break address is pending, every instruction that does not reach it only sets the
  // budget back to 1, so the next instruction stops again and the check repeats.
  if (breakAddress_ && !quit_ && !AtBreakAddress(process)) {
    rs.GlobalBudget = 1;  // on toward the address, one instruction at a time
    return;
  }
  breakAddress_.reset();
  // Without a command source, or after quit, the stop does not hold: the machine gets its full
  // budget back.
  if (!WaitForCommand || quit_) {
    rs.GlobalBudget = TRunState::kStandardBudget;  // nobody to hold for
    return;
  }
  const TStopKind kind = stepping_ ? TStopKind::Stepped : TStopKind::Stopped;
  stepping_ = false;
  // The previously held process is saved and restored at the end, so a stop entered while another
  // is held leaves the outer one held once it returns.
  TProcess* const outer = held_;
  held_ = &process;
  // The terminal compares this count before and after a frame pass to tell whether a stop
  // happened.
  ++stops_;
  Refresh();
  if (OnShow) OnShow();
  if (OnStop) OnStop(kind);
  while (rs.GlobalBudget <= 0 && !quit_) WaitForCommand();
  if (quit_) {
    rs.GlobalBudget = TRunState::kStandardBudget;
    // On quit, the run chain is halted so that processes waiting outside this stop do not carry
    // on.
    HaltRunChain(vm);
  }
  held_ = outer;
}

bool TDebugger::AtBreakAddress(const TProcess& process) const {
  const TFrame* frame = process.Frame;
  if (!frame || frame->Code != breakAddress_->Code || !process.IP) return false;
  // The stop matches only within the same code block. For example, "$0000001C" matches when IP is
  // 28 bytes past the start of that block.
  return process.IP - frame->Code->Code.data() == breakAddress_->Offset;
}

void TDebugger::Refresh() {
  // Only the main entry is listed. The function list is not filled from the held code here.
  ListFunc = {"- Main -"};
  ListOpr = HeldListing();
  ListStack = HeldStack();
}

std::vector<std::string> TDebugger::HeldListing() const {
  std::vector<std::string> lines;
  if (!held_ || !held_->Frame || !held_->Frame->Code) return lines;
  const TCodeBlock& code = *held_->Frame->Code;
  try {
    ListCode(code.Code.data(), code.Code.size(), TMachineListingNames(system_.Vm), lines);
  } catch (...) {
    // The lines listed before the failure stay in the result, with the error text added after
    // them.
    lines.push_back(CaughtErrorText());  // "異常な命令が入っています" after the lines listed
  }
  return lines;
}

std::string TDebugger::NextInstructionLine() const {
  if (!held_ || !held_->Frame || !held_->Frame->Code || !held_->IP) return {};
  const TCodeBlock& code = *held_->Frame->Code;
  // The offset of IP within the code block, formatted the same way as the listing's address
  // prefix.
  const int32_t offset = static_cast<int32_t>(held_->IP - code.Code.data());
  const std::string address = AddressText(offset);
  // Found by the eight-character address prefix, not by the instruction.
  for (const std::string& line : HeldListing())
    if (line.compare(0, address.size(), address) == 0) return line;
  // The listing ends before the first Op_Halt.
  return address + ":Halt";
}

std::vector<std::string> TDebugger::HeldStack() const {
  std::vector<std::string> lines;
  if (!held_) return lines;
  DumpStack(held_, lines);
  // Stack depth in slots above the stack base, or 0 when SP is null.
  const int64_t sp = held_->SP ? held_->SP - held_->StackBase() : 0;
  lines.push_back("proc.sp = " + std::to_string(sp));
  return lines;
}

// ---- Buttons ----

void TDebugger::AllowOneInstruction() {
  // One instruction for the whole machine: the next instruction that runs stops again.
  system_.Vm.RunState().GlobalBudget = 1;
  // The processes whose natives started the held one took their slices before the stop; the
  // slices end where they stand, so that the next instruction any of them runs stops too.
  for (TProcess* p = held_ ? held_->RunOuter : nullptr; p; p = p->RunOuter) {
    // Subtracting the remaining slice from Used keeps the accounting as though each outer slice
    // had run out.
    p->Used -= p->Budget;
    p->Budget = 0;
  }
}

void TDebugger::Step() {
  // A process is current only while it runs, and never runs again from inside its own run:
  // without a held process the allowance alone makes the next instruction stop.
  AllowOneInstruction();
  // A step without a held process does not count as a step, so the stop it causes is reported as a
  // plain stop with a caption.
  stepping_ = Holding();
}

void TDebugger::RunOn() {
  breakAddress_.reset();
  stepping_ = false;
  system_.Vm.RunState().GlobalBudget = TRunState::kStandardBudget;
}

bool TDebugger::RunTo() {
  const std::optional<int32_t> address = ParseAddress(EBreak);
  if (!address) return false;
  // A readable address with no held code sets nothing, yet still counts as success.
  if (!held_ || !held_->Frame || !held_->Frame->Code) return true;
  breakAddress_ = TBreakAddress{held_->Frame->Code, *address};
  stepping_ = true;
  // The first instruction runs under the budget of 1, and Stopped then keeps the budget at 1 until
  // the address is reached.
  AllowOneInstruction();
  return true;
}

void TDebugger::StopExecution() {
  breakAddress_.reset();
  stepping_ = false;
  TRunState& rs = system_.Vm.RunState();
  // Suspends the process that was running when the command came, then lets one instruction through
  // so that the next run stops.
  if (rs.CurrentProcess) Suspend(rs.CurrentProcess);
  AllowOneInstruction();
}

void TDebugger::MoveUsrClasses() { system_.Projects.MergePageClasses(); }

void TDebugger::StartAnalyzer() { system_.Tm1.Reset(); }

void TDebugger::ShowAnalyzerResult() { system_.Tm1.ShowResult(); }

bool TDebugger::CollectGarbage() {
  TCollector& collector = system_.Vm.Collector();
  // Without a root process there is nothing to collect from, and the lists are left unchanged.
  if (!collector.Roots() || !collector.Roots()->HasRootProcess()) return false;
  // The hooks the collection runs ("gc_mark", destructors) run through, also during a stop.
  TRunState& rs = system_.Vm.RunState();
  // The budget saved here is put back on both the normal path and the exception path, so a
  // collection during a stop leaves the stop holding.
  const int32_t allowance = rs.GlobalBudget;
  rs.GlobalBudget = TRunState::kStandardBudget;
  try {
    collector.CheckAndCollect();
  } catch (...) {
    rs.GlobalBudget = allowance;
    throw;
  }
  rs.GlobalBudget = allowance;
  ListObj = collector.ListObj;
  return true;
}

void TDebugger::MarkupTest() {
  const char* cursor = kMarkupTestText;
  std::unique_ptr<TSGML> element = TSGML::readElement(cursor);
  const std::string text = element ? element->toText() : std::string();
  ListOpr.clear();
  size_t start = 0;
  // Splits the markup text at each CRLF. The piece after the last CRLF is added as well, even when
  // it is empty.
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    ListOpr.push_back(text.substr(start, end - start));
  ListOpr.push_back(text.substr(start));
}

bool TDebugger::DisplayCode() {
  TRTTI* cls = ClassOf(system_.Tree.Lookup(EClass));
  if (!cls) return false;
  const TCodeBlock* code = cls->MainCode.get();
  // A negative symbol skips the method search, and the class's main code is listed instead.
  const int32_t symbol = system_.Vm.Symbols().Lookup(EFunc);
  int32_t hint = -1;
  if (TNormalFunction* f = symbol >= 0 ? AsBytecode(cls->FindMethod(symbol, hint)) : nullptr;
      f && f->Code)
    code = f->Code.get();
  ListOpr.clear();
  ListObj.clear();
  // A class without code still counts as found: both lists are left empty.
  if (!code) return true;
  try {
    ListCode(code->Code.data(), code->Code.size(), TMachineListingNames(system_.Vm), ListOpr);
  } catch (...) {
    ListOpr.push_back(CaughtErrorText());
  }
  // Only code blocks that carry compiled information add their dump to the object list.
  if (const auto* info = dynamic_cast<const TCompiledInfo*>(code)) info->Dump(ListObj);
  return true;
}

void TDebugger::ListOprClick(size_t index) {
  if (index >= ListOpr.size()) return;
  const std::string& line = ListOpr[index];
  // Takes the line's first eight characters as a hex address for RunTo. For example, a line
  // "0000001C:…" sets EBreak to "$0000001C".
  EBreak = "$" + line.substr(0, 8);
  Edit1 = line;
}

void TDebugger::LFilesClick(const std::string& name) {
  // The listed name "<root>" is looked up as the empty name.
  TResource* r = system_.Tree.Lookup(name == "<root>" ? std::string() : name);
  // Resources without a source path, and paths that do not name an existing file, are ignored.
  if (!r || r->src().empty()) return;
  const std::string file = ResolvePath(r->src(), system_.Tree.BaseDir());
  if (!FileExists(file)) return;
  LoaderFile = file;
  if (OnLoaderFile) OnLoaderFile(file);
}

void TDebugger::RefreshFiles() {
  LFiles.clear();
  // Without a root resource the list stays empty.
  if (TResource* root = system_.Tree.Root()) root->listNames(LFiles, "");
}

}  // namespace kelvo
