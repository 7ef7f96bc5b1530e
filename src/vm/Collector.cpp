#include "vm/Collector.h"

#include <algorithm>

#include "vm/Process.h"
#include "vm/Rtti.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

void TCollector::AddRootSource(TGcRootSource* source) {
  if (source && std::find(sources_.begin(), sources_.end(), source) == sources_.end())
    sources_.push_back(source);
}

void TCollector::RemoveRootSource(TGcRootSource* source) {
  sources_.erase(std::remove(sources_.begin(), sources_.end(), source), sources_.end());
}

void TCollector::Push(std::vector<TWork>& work, const TScriptValue& cell) {
  if (cell.Tag == vkObject && cell.Object) {
    work.push_back({cell.Object, 0});
  } else if (cell.Tag == vkHost) {
    work.push_back({nullptr, cell.Host});
  }
}

void TCollector::Drain(std::vector<TWork>& work) {
  // Depth first in the order of the recursive definition: an instance's hook runs on its
  // first visit, then its members are visited in slot order, each one's references before
  // the next member. A hook may mark further values; those run on a work list of their own.
  std::vector<TWork> held;
  while (!work.empty()) {
    const TWork next = work.back();
    work.pop_back();
    if (!next.inst) {
      THostObject* host = vm_.Hosts().Find(next.host);
      if (!host || host->HeldMark == epoch_) continue;
      host->HeldMark = epoch_;
      held.clear();
      host->ForEachHeldValue([&](const TScriptValue& v) { Push(held, v); });
      work.insert(work.end(), held.rbegin(), held.rend());
      continue;
    }
    TInstance* inst = next.inst;
    if (inst->Mark > 0) {
      ++inst->Mark;
      continue;
    }
    inst->Mark = 1;
    TRTTI* cls = inst->Class;
    if (vm_.Runner() && cls->FindMethod(vm_.Symbols().GcMarkSymbol(), cls->GcMarkHint))
      vm_.Runner()->RunGcMark(*inst);
    const TScriptValue* members = inst->Members();
    for (uint32_t slot = inst->MemberCount; slot-- > 0;) Push(work, members[slot]);
  }
}

void TCollector::MarkValue(const TScriptValue& cell) {
  std::vector<TWork> work;
  Push(work, cell);
  Drain(work);
}

void TCollector::MarkInstance(TInstance& first) {
  std::vector<TWork> work{{&first, 0}};
  Drain(work);
}

void TCollector::MarkHeld(const THostObject& host) {
  std::vector<TWork> work{{nullptr, host.HostHandle()}};
  Drain(work);
}

void TCollector::SweepInstance(TInstance& inst) {
  if (GcCheckMode) {
    if (inst.Mark != inst.RefCount + 1) {
      if (ShowDebugger) ShowDebugger();
      ListObj.push_back(inst.Class->Name + "@" + std::to_string(inst.Class->HostHandle()) +
                        ":r=" + std::to_string(inst.Mark - 1) +
                        ",f=" + std::to_string(inst.RefCount) + "," + std::to_string(inst.Handle));
    }
  } else if (inst.Mark == 0) {
    inst.Class->DestroyInstance(inst);
  }
  inst.Mark = 0;
}

void TCollector::MarkClass(TRTTI& cls) {
  marked_.insert(&cls);
  MarkValue(cls.SelfCell);
  if (!GcCheckMode) return;
  // Every present instance is visited once, so a correct count ends with Mark = RefCount + 1.
  for (size_t i = 0; i < cls.Instances.size(); ++i)
    if (cls.Instances[i]->RefCount >= 0) MarkInstance(*cls.Instances[i]);
}

void TCollector::SweepClass(TRTTI& cls) {
  if (logSweeps_) vm_.Diagnostics().LogLine("sweeping " + cls.Name);
  auto limit = sweepLimits_.find(&cls);
  if (limit == sweepLimits_.end()) return;  // made while the collection runs, or swept
  const size_t count = limit->second;
  sweepLimits_.erase(limit);
  // Records are not reused while the collection runs: those past the limit are new.
  for (size_t i = 0; i < std::min(count, cls.Instances.size()); ++i)
    if (cls.Instances[i]->RefCount >= 0) SweepInstance(*cls.Instances[i]);
}

void TCollector::MarkOtherRoots() {
  // The processes running now (a collection from the debugger stops inside one), out to the
  // outermost Run.
  for (TProcess* p = vm_.RunState().CurrentProcess; p; p = p->RunOuter) MarkProcess(*this, p);
  MarkValue(vm_.RunState().MissingArgCell);
  // A source may unregister itself while it marks (a hook ending an evaluation): a copy.
  const std::vector<TGcRootSource*> sources = sources_;
  for (TGcRootSource* source : sources)
    if (std::find(sources_.begin(), sources_.end(), source) != sources_.end())
      source->MarkRoots(*this);
}

void TCollector::CollectGarbage() {
  // Freed records stay free until the end: a member released later in the sweep may still
  // point to one, and new objects (made by hooks and destructors) take new records.
  TReuseDeferred deferred(vm_);
  if (++epoch_ == 0) epoch_ = 1;  // a new host object's mark is 0
  sweepLimits_.clear();
  marked_.clear();
  const std::vector<TRTTI*> classes = vm_.Classes();
  for (const TRTTI* cls : classes) sweepLimits_[cls] = cls->Instances.size();
  if (roots_) roots_->MarkRoots(*this);
  for (TRTTI* cls : classes)
    if (!marked_.count(cls)) MarkClass(*cls);
  MarkOtherRoots();
  if (roots_) roots_->SweepRoots(*this);
  for (TRTTI* cls : classes)
    if (sweepLimits_.count(cls)) SweepClass(*cls);
  sweepLimits_.clear();
  marked_.clear();
}

void TCollector::CheckAndCollect() {
  if (!roots_ || !roots_->HasRootProcess()) return;
  ListObj.clear();
  struct ModeReset {
    bool& mode;
    ~ModeReset() { mode = false; }
  } reset{GcCheckMode};
  GcCheckMode = true;
  CollectGarbage();
  GcCheckMode = false;
  CollectGarbage();
  SetNextThreshold();
}

void TCollector::SetNextThreshold() {
  const int64_t live = vm_.LiveInstanceCount;
  threshold_ = std::max(live * kPausePercent / 100, live + kLeastGrowth);
}

bool TCollector::CollectIfDue() {
  if (threshold_ < 0) SetNextThreshold();
  if (vm_.LiveInstanceCount < threshold_ || !roots_ || !roots_->HasRootProcess() ||
      vm_.RunState().CurrentProcess)
    return false;
  struct TQuiet {
    bool& log;
    ~TQuiet() { log = true; }
  } quiet{logSweeps_};
  logSweeps_ = false;
  GcCheckMode = false;
  CollectGarbage();
  ++AutomaticCollections;
  SetNextThreshold();
  return true;
}

}  // namespace kelvo
