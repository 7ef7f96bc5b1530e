#pragma once
// The mark-and-sweep collector. The debugger's GC button calls CheckAndCollect: in checking
// mode it verifies every reference count against the references it finds and lists the
// mismatches in the debugger's object list; in collecting mode it finalizes every instance no
// root reaches, cycles included. The player also collects by itself, between frame passes,
// once the live instances have grown enough since the last collection (CollectIfDue).
//
// Roots: the resource tree and the root process (TGcRoots), the processes that are running,
// and every other holder that registers itself as a root source (the snippets being
// evaluated, the debugger's views). Classes the tree does not hold (those of snippets) are
// checked and swept after the tree's. What a host object holds for scripts (an array's
// elements, a table's keys and values, a process's stack) is marked through whatever reaches
// the object: a member, a stack cell or a global holding its handle.
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "values/ScriptValue.h"

namespace kelvo {

class TVirtualMachine;
class TRTTI;
class TCollector;
class THostObject;

// What the collector starts from: the resource tree and the root process. The resource tree
// and the frame loop provide it; until they exist the collector visits the classes of the
// virtual machine in creation order and has no root process.
class TGcRoots {
 public:
  virtual ~TGcRoots() = default;
  virtual bool HasRootProcess() const = 0;
  // The mark phase: the resource tree's mark() in child order (each class through
  // TCollector::MarkClass, other resources through MarkValue of their cells), then
  // MarkProcess of the root process.
  virtual void MarkRoots(TCollector& collector) = 0;
  // The sweep phase: the resource tree's sweep(), each class through TCollector::SweepClass.
  virtual void SweepRoots(TCollector& collector) = 0;
};

// Anything else outside the script objects that holds counted values: it marks them when a
// collection asks. Register it for as long as it may hold any.
class TGcRootSource {
 public:
  virtual ~TGcRootSource() = default;
  virtual void MarkRoots(TCollector& collector) = 0;
};

class TCollector {
 public:
  // Automatic collections are paced as Lua paces its collector: the next is due once the
  // live instances reach kPausePercent per cent of what the last collection left, and have
  // grown by kLeastGrowth at least.
  static constexpr int64_t kPausePercent = 200;
  static constexpr int64_t kLeastGrowth = 1000;

  explicit TCollector(TVirtualMachine& vm) : vm_(vm) {}

  void SetRoots(TGcRoots* roots) { roots_ = roots; }
  TGcRoots* Roots() const { return roots_; }
  void AddRootSource(TGcRootSource* source);
  void RemoveRootSource(TGcRootSource* source);

  // Marks the instance of an object cell, or what the host object of a host cell holds.
  void MarkValue(const TScriptValue& cell);
  // Marks an instance and, on its first visit, runs its class's "gc_mark" hook and marks its
  // members in slot order. Uses a work list, so long chains do not deepen the host stack.
  void MarkInstance(TInstance& inst);
  // Marks what the host object holds, once per collection.
  void MarkHeld(const THostObject& host);
  // Checks or collects one instance, then clears its mark.
  void SweepInstance(TInstance& inst);
  // The class steps of the tree walk: mark() and sweep() of a class. The sweep passes over
  // records made while the collection runs (a destructor's new objects are not garbage).
  void MarkClass(TRTTI& cls);
  void SweepClass(TRTTI& cls);

  // Mark phase over the roots, then sweep phase, in the current mode.
  void CollectGarbage();
  // Without a root process nothing happens. Otherwise clears the object list and collects in
  // checking mode, then in collecting mode.
  void CheckAndCollect();
  // At a safe point (no process running): a collection in collecting mode when one is due
  // and there is a root process, without the "sweeping" log lines. Answers whether it ran.
  bool CollectIfDue();
  // The live instance count at which the next automatic collection is due.
  int64_t Threshold() const { return threshold_; }
  int64_t AutomaticCollections = 0;

  bool GcCheckMode = false;
  // The debugger window's object list (ListObj) and the hook that shows that window.
  std::vector<std::string> ListObj;
  std::function<void()> ShowDebugger;

 private:
  // A pending step of a mark: an instance, or the host object of a handle (looked up when
  // its turn comes, since a hook may have freed it meanwhile).
  struct TWork {
    TInstance* inst;
    uint32_t host;
  };
  void Push(std::vector<TWork>& work, const TScriptValue& cell);
  void Drain(std::vector<TWork>& work);
  void MarkOtherRoots();
  void SetNextThreshold();

  TVirtualMachine& vm_;
  TGcRoots* roots_ = nullptr;
  std::vector<TGcRootSource*> sources_;
  uint32_t epoch_ = 1;  // numbers the collections, for the host objects' marks (never 0)
  // The pool sizes when the collection began: the sweep's limits. A class leaves the map
  // when it is swept; those the tree does not hold (snippet classes) are swept after it.
  std::unordered_map<const TRTTI*, size_t> sweepLimits_;
  std::unordered_set<const TRTTI*> marked_;  // classes the mark phase has visited
  bool logSweeps_ = true;
  int64_t threshold_ = -1;  // not set before the first safe point
};

}  // namespace kelvo
