#include <gtest/gtest.h>

#include "vm/Collector.h"
#include "vm/ElementList.h"
#include "vm/VmFixture.h"

namespace kelvo {
namespace {

using testing::FakeRunner;
using testing::VmFixture;

// Roots as the resource tree and the root process will give them: a few cells marked as
// resource values, a list of cells standing for the root process's stack, every class
// visited in creation order.
class TestRoots : public TGcRoots {
 public:
  explicit TestRoots(TVirtualMachine& vm) : vm_(vm) {}
  bool HasRootProcess() const override { return hasProcess; }
  void MarkRoots(TCollector& c) override {
    for (TRTTI* cls : vm_.Classes()) c.MarkClass(*cls);
    for (TScriptValue* cell : globals) c.MarkValue(*cell);
    for (TScriptValue* cell : stack) c.MarkValue(*cell);
  }
  void SweepRoots(TCollector& c) override {
    for (TRTTI* cls : vm_.Classes()) c.SweepClass(*cls);
  }
  bool hasProcess = true;
  std::vector<TScriptValue*> globals;
  std::vector<TScriptValue*> stack;

 private:
  TVirtualMachine& vm_;
};

class CollectorTest : public VmFixture {
 protected:
  CollectorTest() {
    vm.SetRunner(&runner);
    vm.Collector().SetRoots(&roots);
    vm.Collector().ShowDebugger = [this] { ++debuggerShown; };
    node->AppendMethod(vm.NewFunction<TDestructor>(node, "destructor"));
  }
  void Link(const TScriptValue& from, const TScriptValue& to) { CopyVal(Member(from, "next"), to); }
  // Two nodes that hold each other and nothing else: a cycle of garbage.
  std::pair<TInstance*, TInstance*> GarbageCycle() {
    TScriptValue a = NewObject(node), b = NewObject(node);
    Link(a, b);
    Link(b, a);
    const std::pair<TInstance*, TInstance*> made{a.Object, b.Object};
    SetNull(a);
    SetNull(b);
    return made;
  }

  FakeRunner runner;
  TestRoots roots{vm};
  int debuggerShown = 0;
  TRTTI* node = MakeClass("Node", {"next", "other"});
};

TEST_F(CollectorTest, CyclesAreFinalizedOnlyByASweep) {
  TScriptValue kept = NewObject(node);
  auto [ia, ib] = GarbageCycle();
  EXPECT_EQ(ia->RefCount, 1);
  EXPECT_EQ(ib->RefCount, 1);
  // Creating another instance does not reach them: their records are not reusable.
  TScriptValue other = NewObject(node);
  EXPECT_NE(other.Object, ia);
  EXPECT_NE(other.Object, ib);
  EXPECT_TRUE(runner.calls.empty());

  roots.globals = {&kept, &other};
  vm.Collector().CheckAndCollect();
  // a went first and released b; b's finalization then took a's free slot below -1.
  EXPECT_EQ(ia->RefCount, -2);
  EXPECT_EQ(ib->RefCount, -1);
  EXPECT_EQ(runner.calls,
            (std::vector<std::string>{"destructor Node#" + std::to_string(ia->Handle),
                                      "destructor Node#" + std::to_string(ib->Handle)}));
  EXPECT_EQ(kept.Object->RefCount, 1);
  EXPECT_EQ(kept.Object->Mark, 0);
  // Both freed records are reusable.
  TInstance* next = node->NewInstance();
  EXPECT_TRUE(next == ia || next == ib);
}

TEST_F(CollectorTest, CheckingModeListsWrongCounts) {
  TScriptValue a = NewObject(node), b = NewObject(node);
  Link(a, b);
  TScriptValue s = Str("text");
  roots.globals = {&a, &s};
  roots.stack = {&b};

  vm.Collector().GcCheckMode = true;
  vm.Collector().CollectGarbage();
  EXPECT_TRUE(vm.Collector().ListObj.empty());
  EXPECT_EQ(debuggerShown, 0);

  AddRef(b);  // counted once too often
  vm.Collector().CollectGarbage();
  vm.Collector().GcCheckMode = false;
  EXPECT_EQ(vm.Collector().ListObj,
            std::vector<std::string>{"Node@" + std::to_string(node->HostHandle()) + ":r=2,f=3," +
                                     std::to_string(b.Object->Handle)});
  EXPECT_EQ(debuggerShown, 1);
  EXPECT_EQ(b.Object->Mark, 0);
  EXPECT_EQ(b.Object->RefCount, 3);  // checking destroys nothing

  // The button clears the list, checks and then collects; the over-counted object is
  // reachable and survives.
  vm.Collector().CheckAndCollect();
  EXPECT_EQ(vm.Collector().ListObj.size(), 1u);
  EXPECT_FALSE(vm.Collector().GcCheckMode);
  EXPECT_EQ(b.Object->RefCount, 3);
  EXPECT_TRUE(runner.calls.empty());
  // One "sweeping" line per class and collection.
  EXPECT_EQ(std::count(logs.begin(), logs.end(), "sweeping Node"), 4);
  EXPECT_EQ(std::count(logs.begin(), logs.end(), "sweeping String"), 4);
}

TEST_F(CollectorTest, UnreferencedInstancesAreFinalizedToo) {
  TScriptValue a = NewObject(node);
  TInstance* ia = a.Object;
  SetNull(a);  // count 0, pending
  vm.Collector().CheckAndCollect();
  EXPECT_TRUE(vm.Collector().ListObj.empty());  // Mark 0 = RefCount 0 ... + 1 in checking mode
  EXPECT_EQ(ia->RefCount, -1);
  EXPECT_EQ(runner.calls.size(), 1u);
}

TEST_F(CollectorTest, NothingHappensWithoutARootProcess) {
  TInstance* ia = GarbageCycle().first;
  roots.hasProcess = false;
  vm.Collector().CheckAndCollect();
  EXPECT_EQ(ia->RefCount, 1);
  EXPECT_TRUE(logs.empty());
}

TEST_F(CollectorTest, GcMarkHookMarksWhatTheObjectHoldsOutsideItsMembers) {
  TRTTI* box = MakeClass("Box", {"v"});
  box->AppendMethod(vm.NewFunction<TNormalFunction>(box, "GC_MARK"));  // names ignore case
  TScriptValue hidden = NewObject(node);  // held by a host structure of the box only
  TScriptValue b = NewObject(box);
  roots.globals = {&b};
  runner.gcMarks["Box"] = [&](TInstance&) { vm.Collector().MarkValue(hidden); };
  TInstance* ih = hidden.Object;
  vm.Collector().CheckAndCollect();
  EXPECT_EQ(ih->RefCount, 1);
  EXPECT_TRUE(vm.Collector().ListObj.empty());
  // Each collection marks the box once as present (checking) and once from the root.
  EXPECT_EQ(std::count(runner.calls.begin(), runner.calls.end(),
                       "gc_mark Box#" + std::to_string(b.Object->Handle)),
            2);
  EXPECT_EQ(std::count_if(runner.calls.begin(), runner.calls.end(),
                          [](const std::string& c) { return c.rfind("gc_mark Node", 0) == 0; }),
            0);  // classes without the hook are not asked
}

TEST_F(CollectorTest, LongChainsMarkWithoutDeepRecursion) {
  TScriptValue head = NewObject(node);
  TScriptValue tail = head;
  AddRef(tail);
  for (int i = 0; i < 200000; ++i) {
    TScriptValue n = NewObject(node);
    Link(tail, n);
    CopyVal(tail, n);
    SetNull(n);
  }
  SetNull(tail);
  roots.globals = {&head};
  vm.Collector().CheckAndCollect();
  EXPECT_TRUE(vm.Collector().ListObj.empty());
  EXPECT_TRUE(runner.calls.empty());
  EXPECT_EQ(node->LiveInstances().size(), 200001u);
}

// What a host object holds (here an element list, as an array's) is marked through whatever
// reaches its handle, once per collection however many cells reach it: the counts check out,
// what it holds survives, and a cycle through it is collected.
TEST_F(CollectorTest, HostObjectsHoldTheirValuesForWhateverReachesThem) {
  TRTTI* box = MakeClass("Box", {"list"});
  auto* list =
      vm.Hosts().Adopt(std::make_unique<TElementList>(vm.Hosts(), vm.RunState().LiveListCells));
  TScriptValue a = NewObject(box), b = NewObject(box), item = NewObject(node);
  SetHost(Member(a, "list"), list->HostHandle());
  SetHost(Member(b, "list"), list->HostHandle());
  list->Add(item);
  list->Add(b);  // b holds the list that holds b
  TInstance* ib = b.Object;
  TInstance* iitem = item.Object;
  SetNull(item);
  SetNull(b);
  roots.globals = {&a};

  vm.Collector().CheckAndCollect();
  EXPECT_TRUE(vm.Collector().ListObj.empty()) << vm.Collector().ListObj.front();
  EXPECT_EQ(iitem->RefCount, 1);
  EXPECT_EQ(ib->RefCount, 1);

  // Once nothing reaches the list, the box in the cycle goes; the list's own owner frees it.
  SetNull(a);
  vm.Collector().CollectGarbage();
  EXPECT_LT(ib->RefCount, 0);
  EXPECT_LT(iitem->RefCount, 0);
  vm.Hosts().Free(list->HostHandle());
}

// Roots held outside the tree and the processes register as root sources: an object held by
// one survives a collection, and goes with the next once the source is gone.
TEST_F(CollectorTest, AnObjectHeldOnlyByARootSourceSurvivesAndGoesWithoutIt) {
  struct TOneCell : TGcRootSource {
    void MarkRoots(TCollector& c) override { c.MarkValue(cell); }
    TScriptValue cell{};
  } source;
  source.cell = NewObject(node);
  TInstance* held = source.cell.Object;
  vm.Collector().AddRootSource(&source);
  vm.Collector().CheckAndCollect();
  EXPECT_TRUE(vm.Collector().ListObj.empty());  // its count is found in full
  EXPECT_EQ(held->RefCount, 1);

  vm.Collector().RemoveRootSource(&source);
  vm.Collector().CollectGarbage();
  EXPECT_EQ(held->RefCount, -1);
  ClearCell(source.cell);  // it went with the collection
}

// A destructor run by the sweep may make objects and keep them: they are new, not garbage,
// and a record freed earlier in the sweep is not handed to them.
TEST_F(CollectorTest, ObjectsMadeDuringTheSweepAreKept) {
  TScriptValue kept{};
  runner.destructors["Node"] = [&](TInstance&) {
    if (kept.Tag == vkNull) kept = NewObject(node);
  };
  auto [ia, ib] = GarbageCycle();
  vm.Collector().CheckAndCollect();
  ASSERT_EQ(kept.Tag, vkObject);
  EXPECT_EQ(kept.Object->RefCount, 1);
  EXPECT_NE(kept.Object, ia);
  EXPECT_NE(kept.Object, ib);
  runner.destructors.clear();
  SetNull(kept);
}

// Automatic collections are due once the live instances reach twice what the last one left,
// and at least 1,000 more; none runs without a root process.
TEST_F(CollectorTest, AutomaticCollectionsArePacedByTheLiveCount) {
  std::vector<TScriptValue> live;
  for (int i = 0; i < 1500; ++i) live.push_back(NewObject(node));
  roots.globals.clear();
  for (TScriptValue& cell : live) roots.globals.push_back(&cell);
  EXPECT_FALSE(vm.Collector().CollectIfDue());  // the first safe point only sets the pace
  const int64_t start = vm.LiveInstanceCount;
  EXPECT_EQ(vm.Collector().Threshold(), std::max<int64_t>(2 * start, start + 1000));

  // Garbage grows up to the threshold: then one collection takes it, and the pace is set
  // from what is left.
  std::vector<TInstance*> garbage;
  while (vm.LiveInstanceCount + 2 < vm.Collector().Threshold())
    garbage.push_back(GarbageCycle().first);
  EXPECT_FALSE(vm.Collector().CollectIfDue());
  TScriptValue last = NewObject(node);
  roots.globals.push_back(&last);
  TScriptValue dropped = NewObject(node);  // unreferenced: still live until finalized
  garbage.push_back(dropped.Object);
  SetNull(dropped);
  ASSERT_EQ(vm.LiveInstanceCount, vm.Collector().Threshold());
  roots.hasProcess = false;
  EXPECT_FALSE(vm.Collector().CollectIfDue());
  roots.hasProcess = true;
  EXPECT_TRUE(vm.Collector().CollectIfDue());
  EXPECT_EQ(vm.Collector().AutomaticCollections, 1);
  for (TInstance* g : garbage) EXPECT_LT(g->RefCount, 0);
  EXPECT_EQ(vm.LiveInstanceCount, start + 1);
  EXPECT_EQ(vm.Collector().Threshold(), std::max<int64_t>(2 * (start + 1), start + 1001));
  // Automatic collections write no "sweeping" lines.
  EXPECT_EQ(std::count(logs.begin(), logs.end(), "sweeping Node"), 0);
  for (TScriptValue& cell : live) SetNull(cell);
  SetNull(last);
}

}  // namespace
}  // namespace kelvo
