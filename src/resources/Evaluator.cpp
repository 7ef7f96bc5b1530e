#include "resources/Evaluator.h"

#include "compiler/CompileDriver.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/TimeAnalyzer.h"
#include "vm/Process.h"
#include "vm/RunState.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

namespace {

void ReleaseQuietly(TVirtualMachine& vm, TScriptValue& cell) {
  try {
    SetNull(cell);
  } catch (...) {
    ClearCell(cell);
    vm.Diagnostics().ReportError(CaughtErrorText(), false);
  }
}

}  // namespace

TEvaluator::TEvaluator(TVirtualMachine& vm, TCompileDriver& driver) : vm_(vm), driver_(driver) {
  vm_.Collector().AddRootSource(this);
}

TEvaluator::~TEvaluator() { vm_.Collector().RemoveRootSource(this); }

void TEvaluator::MarkRoots(TCollector& collector) {
  for (const TSnippet& snippet : live_)
    if (snippet.Self) collector.MarkValue(*snippet.Self);
}

int TEvaluator::EvalWith(std::string_view text, bool report, std::string_view sourceName,
                         bool cacheCode, std::string_view defaultParent,
                         const std::function<int(TInstance&)>& then) {
  TTimeSection evaluating(vm_.Analyzer, 70);
  std::string name = "eval" + std::to_string(EvalCounter);
  ++EvalCounter;
  TRTTI* cls = vm_.NewClass(name);
  if (cacheCode) cls->Src = std::string(sourceName);
  // Only a named snippet's positions can be shown in its source: only its text is seen.
  live_.push_back({name, std::string(sourceName), sourceName.empty() ? "" : text});
  struct TPop {
    std::vector<TSnippet>& live;
    ~TPop() { live.pop_back(); }
  } pop{live_};
  bool failed = driver_.CompileClass(*cls, text, report, sourceName, defaultParent);
  if (failed || !cls->Compiled) {
    DisposeClass(cls);
    return kDoesNotCompile;
  }
  // The evaluator holds the snippet's object by a counted reference of its own while the
  // snippet runs; the object may be stored elsewhere meanwhile (`$keep = this;`).
  TScriptValue self;
  SetObject(self, cls->NewInstance());
  live_.back().Self = &self;
  TTimeSection running(vm_.Analyzer, 72);
  int result = RunToEnd(*self.Object);
  running.End();
  if (result == kOk && then) result = then(*self.Object);
  TInstance* inst = self.Object;
  ReleaseQuietly(vm_, self);
  // An object that nothing else holds is finalized now (its destructor runs); one that is
  // still held lives on, and its class with it.
  if (inst->RefCount == 0) cls->DestroyInstance(*inst);
  DisposeClass(cls);
  RetryRetired();
  return result;
}

int TEvaluator::RunToEnd(TInstance& inst, std::string_view method,
                         std::span<const TScriptValue> args) {
  try {
    TProcess* process = CreateProcess(vm_, &inst, method, args);
    TRunState& rs = vm_.RunState();
    const bool preempted = rs.Preempted;
    // A process without a frame has nothing left to run, halted or not.
    while (!process->Halted && process->Frame) Run(process, TRunState::kStandardBudget);
    rs.Preempted = preempted;
    const int result = process->ErrorCode == 0 ? kOk : kRunTimeError;
    FreeProcess(process);
    return result;
  } catch (...) {
    // The process could not be started: reported like an error inside it.
    ReportProcessError(vm_, CaughtErrorText());
    return kRunTimeError;
  }
}

int TEvaluator::NewObject(TRTTI& cls, std::span<const TScriptValue> args, TScriptValue& into) {
  try {
    SetObject(into, cls.NewInstance());
  } catch (...) {
    ReportProcessError(vm_, CaughtErrorText());
    return kRunTimeError;
  }
  return cls.ConstructorOf() ? RunToEnd(*into.Object, "constructor", args) : kOk;
}

void TEvaluator::DisposeClass(TRTTI* cls) {
  // Objects of the class that are still held keep it: it is retired, and destroyed by a
  // later evaluation once nothing holds them any more.
  if (cls->HasReferencedRecords()) {
    retired_.push_back(cls);
    return;
  }
  try {
    vm_.DestroyClass(cls);
  } catch (...) {
    vm_.Diagnostics().ReportError(CaughtErrorText(), false);
  }
}

void TEvaluator::RetryRetired() {
  // Only while no process runs: a killed process may still stand in a retired class's code
  // until the run that it was killed in returns.
  if (retired_.empty() || retrying_ || vm_.RunState().RunNesting > 0) return;
  retrying_ = true;
  // Finalizing runs destructors, which may evaluate snippets (and retire classes) in turn.
  std::vector<TRTTI*> classes;
  classes.swap(retired_);
  for (TRTTI* cls : classes) {
    if (cls->HasReferencedRecords()) {
      retired_.push_back(cls);
      continue;
    }
    for (size_t i = 0; i < cls->Instances.size(); ++i)
      if (cls->Instances[i]->RefCount == 0) cls->DestroyInstance(*cls->Instances[i]);
    DisposeClass(cls);  // retired again when a destructor brought its object back
  }
  retrying_ = false;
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
