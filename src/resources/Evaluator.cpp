#include "resources/Evaluator.h"

#include "compiler/CompileDriver.h"
#include "platform/Files.h"
#include "vm/Process.h"
#include "vm/RunState.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

namespace {

// Destroys the snippet's class; a class that still has objects (the snippet stored `this`
// or made instances of itself that live on) is kept rather than freed under them.
void DisposeSnippetClass(TVirtualMachine& vm, TRTTI* cls) {
  try {
    vm.DestroyClass(cls);
  } catch (const std::exception& e) {
    vm.Report().LogLine(e.what());
  }
}

}  // namespace

int TEvaluator::EvalWith(std::string_view text, bool report, std::string_view sourceName) {
  std::string name = "eval" + std::to_string(EvalCounter);
  ++EvalCounter;
  TRTTI* cls = vm_.NewClass(name);
  // Only a named snippet's positions can be shown in its source: only its text is kept.
  live_.push_back({name, std::string(sourceName), sourceName.empty() ? "" : std::string(text)});
  struct TPop {
    std::vector<TSnippet>& live;
    ~TPop() { live.pop_back(); }
  } pop{live_};
  bool failed = driver_.CompileClass(*cls, text, report, sourceName);
  if (failed || !cls->Compiled) {
    DisposeSnippetClass(vm_, cls);
    return kDoesNotCompile;
  }
  TInstance* inst = cls->NewInstance();
  TProcess* process = CreateProcess(vm_, inst);
  TRunState& rs = vm_.RunState();
  const bool preempted = rs.Preempted;
  // A process without a frame has nothing left to run, halted or not.
  while (!process->Halted && process->Frame) Run(process, TRunState::kStandardBudget);
  rs.Preempted = preempted;
  int result = process->ErrorCode == 0 ? kOk : kRunTimeError;
  FreeProcess(process);
  cls->DestroyInstance(*inst);
  DisposeSnippetClass(vm_, cls);
  return result;
}

const TEvaluator::TSnippet* TEvaluator::LiveSnippet(std::string_view className) const {
  for (auto it = live_.rbegin(); it != live_.rend(); ++it)
    if (it->ClassName == className) return &*it;
  return nullptr;
}

TMultiEvaluator::TMultiEvaluator() { items_.push_back("extends Object; $_exec_checkPoint=-1;"); }

void TMultiEvaluator::Add(std::string_view text) {
  const size_t number = items_.size();
  items_.push_back(std::string(text) + "\r\n$_exec_checkPoint=" + std::to_string(number) + ";");
}

std::string TMultiEvaluator::Text() const {
  std::string text;
  for (const std::string& item : items_) text += item + "\r\n";
  return text;
}

bool TMultiEvaluator::SaveToFile(std::string_view path) const {
  const std::string text = Text();
  return WriteFileBytes(path, text);
}

}  // namespace kelvo
