// What a snippet leaves behind: its object, stored somewhere during the run, lives on with its
// class until nothing holds it; processes are freed only by their owners, and one on the
// current call chain ends instead of disappearing under its runner; the teardown of the system
// touches no freed record, whatever was left.
#include <gtest/gtest.h>

#include "resources/ClassResource.h"
#include "resources/Globals.h"
#include "support/KernelFixture.h"
#include "vm/Collector.h"
#include "vm/HostAccess.h"
#include "vm/Process.h"
#include "vm/Rtti.h"

namespace kelvo::testing {
namespace {

using Lines = std::vector<std::string>;

class SnippetLifetimeTest : public KernelFixture {
 protected:
  SnippetLifetimeTest() {
    Boot();
    kernelClasses = system->Vm.Classes().size();
  }
  // Classes of the machine beyond those of the kernel: snippet classes kept for their objects.
  size_t Kept() const { return system->Vm.Classes().size() - kernelClasses; }
  size_t kernelClasses = 0;
};

TEST_F(SnippetLifetimeTest, AnEscapedSnippetObjectLivesUntilNothingHoldsIt) {
  struct Case {
    const char* keep;  // stores the snippet's object
    const char* read;  // reads it back in a later snippet, which prints "5"
    const char* drop;  // lets it go
  };
  const Case cases[] = {
      {"$keep = this;", "print($keep.x);", "$keep = null;"},
      {"$keep = new Array(); $keep.add(this);", "print($keep.get(0).x);", "$keep.clear();"},
      {"$keep = new HashTable(); $keep.put(\"me\", this);", "print($keep.get(\"me\").x);",
       "$keep.destroy();"},
      // The process's stack holds the object while the process waits in idle().
      {"$keep = new Process(this, \"idle\"); $keep.exec();", "print(5 - $keep.isHalted());",
       "$keep.free();"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(std::string("extends Object;\n"
                              "function idle() { suspend(); }\n"
                              "destructor done() { print(\"finalized \" + x); }\n"
                              "x = 5;\n") +
                  c.keep + "\nprint(\"kept\");"),
              Lines{"kept"})
        << c.keep;
    EXPECT_EQ(Kept(), 1u) << c.keep;
    EXPECT_EQ(Run(std::string("extends Object; ") + c.read), Lines{"5"}) << c.keep;
    // The first evaluation after the object is dropped finalizes it and frees its class.
    EXPECT_EQ(Run(c.drop), Lines{"finalized 5"}) << c.keep;
    EXPECT_EQ(Kept(), 0u) << c.keep;
  }
  EXPECT_EQ(Boxes(), "");
}

TEST_F(SnippetLifetimeTest, ADestructorThatStoresThisKeepsItsObject) {
  EXPECT_EQ(Run("extends Object; destructor done() { $back = this; print(\"done\"); } x = 7;"),
            Lines{"done"});
  EXPECT_EQ(Kept(), 1u);
  EXPECT_EQ(Run("extends Object; print($back.x);"), Lines{"7"});
  // Dropped again, it is finalized again, and keeps itself again.
  EXPECT_EQ(Run("$back = null;"), Lines{"done"});
  EXPECT_EQ(Kept(), 1u);
  EXPECT_EQ(Global("$back").rfind("eval0@", 0), 0u) << Global("$back");
  EXPECT_EQ(Boxes(), "");
}

// A process standing in a retired class's code is killed by a destructor that runs inside one
// of its native calls (_newInstance reuses a record), and the destructor then evaluates a
// snippet (getResource wraps the resource in an object). The killed process returns into the
// retired class's code once the native call ends, so the class must still be there.
TEST_F(SnippetLifetimeTest, ARetiredClassStaysWhileAKilledProcessStandsInItsCode) {
  AddClass("Victim",
           "extends Object;\n"
           "destructor done() { $p.kill(); r = getResource(\"classes\"); print(\"done\"); }\n");
  kernelClasses = system->Vm.Classes().size();
  EXPECT_EQ(Run("extends Object;\n"
                "function worker() { suspend(); v = _newInstance(\"Victim\"); print(\"never\"); }\n"
                "$p = new Process(this, \"worker\"); $p.exec();\n"
                "$v = _newInstance(\"Victim\"); $v = null;"),
            Lines{});
  EXPECT_EQ(Kept(), 1u);
  EXPECT_EQ(Run("extends Object; $p.exec(); print($p.isHalted());"), (Lines{"done", "1"}));
  // Killed, the process holds nothing: the next evaluation outside a run lets the class go.
  EXPECT_EQ(Run("$p.free();"), Lines{});
  EXPECT_EQ(Kept(), 0u);
  EXPECT_EQ(Boxes(), "");
}

// Process.free() of a process that is running: the snippet's own (refused: its evaluator
// frees it), a destructor's, a worker's own, and the process that runs the worker (both end
// as kill() ends them and go when their run returns). kill() ends any process.
TEST_F(SnippetLifetimeTest, ARunningProcessIsNeverFreedUnderItsRunner) {
  struct Case {
    const char* source;
    Lines printed;
  };
  const Case cases[] = {
      {"function noop() { }\n"
       "p = new Process(this, \"noop\"); p._p = currentProcess(); p.free(); print(\"after\");",
       {"after"}},
      {"function noop() { }\n"
       "destructor done() {\n"
       "  p = new Process(this, \"noop\"); p._p = currentProcess(); p.free(); print(\"done\");\n"
       "}\n"
       "print(\"main\");",
       {"main", "done"}},
      {"function worker() { print(\"w1\"); $q.free(); print(\"never\"); }\n"
       "$q = new Process(this, \"worker\"); $q.exec(); print(\"halted \" + $q.isHalted());",
       {"w1", "halted 1"}},
      {"function outer() { print(\"o1\"); $inner.exec(); print(\"never\"); }\n"
       "function inner() { print(\"i1\"); $outer.free(); print(\"i2\"); suspend(); print(\"i3\"); "
       "}\n"
       "$outer = new Process(this, \"outer\"); $inner = new Process(this, \"inner\");\n"
       "$outer.exec(); print(\"outer halted \" + $outer.isHalted());\n"
       "$inner.exec(); $inner.free();",
       {"o1", "i1", "i2", "outer halted 1", "i3"}},
      {"function worker() { print(\"w1\"); $m.kill(); print(\"w2\"); }\n"
       "$m = new Process(this, \"worker\"); $m._p = currentProcess();\n"
       "$w = new Process(this, \"worker\"); $w.exec(); print(\"never\");",
       {"w1", "w2"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Run(std::string("extends Object;\n") + c.source), c.printed) << c.source;
  EXPECT_EQ(Boxes(), "");
  EXPECT_EQ(system->Vm.RunState().CurrentProcess, nullptr);
}

// While a snippet runs, the evaluator holds its object and the running process its locals: a
// collection from inside the snippet (the debugger's button, stopped there) keeps both, and
// finds every count it holds.
TEST_F(SnippetLifetimeTest, ACollectionInsideASnippetKeepsItsObjectAndLocals) {
  AddClass("Gc", "extends classes.lang.Object;\nnative collect;\nfunction run() { collect(); }\n");
  TRTTI* gc = ClassOf(system->Tree.Lookup("Gc"));
  ASSERT_NE(gc, nullptr);
  std::vector<std::string> listed;
  gc->BindNative("collect", [&](TScriptValue&, int32_t) {
    TCollector& c = system->Vm.Collector();
    c.GcCheckMode = true;
    c.CollectGarbage();
    c.GcCheckMode = false;
    listed = c.ListObj;
    c.CollectGarbage();
  });
  EXPECT_EQ(Run("extends Object;\n"
                "function work() { var o; o = new Array(); o.add(\"kept\"); g = new Gc(); "
                "g.run(); print(o.get(0)); }\n"
                "destructor done() { print(\"finalized\"); }\n"
                "work();\nprint(\"done\");"),
            (Lines{"kept", "done", "finalized"}));
  EXPECT_EQ(listed, Lines{});
  EXPECT_EQ(Boxes(), "");
}

TEST_F(SnippetLifetimeTest, ACollectorHookCannotFreeItsOwnProcess) {
  Run("extends Object;\n"
      "function noop() { }\n"
      "function gc_mark() {\n"
      "  p = new Process(this, \"noop\"); p.free();\n"
      "  p._p = currentProcess(); p.free(); print(\"marked\");\n"
      "}\n"
      "$keep = this;");
  printed.clear();
  system->Vm.Collector().CollectGarbage();
  EXPECT_EQ(printed, Lines{"marked"});
  EXPECT_EQ(Boxes(), "");
  EXPECT_EQ(system->Vm.RunState().LiveProcesses, 0);
}

// A collection finalizes what only a process out of its sight holds (the script took the
// process's handle out of its Process object and let it go), so counts no longer tell every
// holder. The teardown must still release the process's stack into records that exist: no
// class is freed before everything else has let go (the sanitizer build shows a fault here).
TEST_F(SnippetLifetimeTest, TeardownAfterACollectionTouchesNoFreedRecord) {
  Run("extends Object;\n"
      "function worker() { var a; a = new Array(); a.add(\"x\"); while (1) suspend(); }\n"
      "$p = new Process(this, \"worker\"); $p.exec(); $h = $p._p; $p._p = null;");
  const TScriptValue hidden = *GlobalCell(system->Tree, "$h");  // a host cell: not counted
  Run("extends Object; $h = null;");
  system->Vm.Collector().CollectGarbage();
  // The array in the hidden process's local was finalized although the stack still holds it.
  int finalizedButHeld = 0;
  HostCast<TProcess>(system->Vm, hidden).ForEachStackCell([&](const TScriptValue& cell) {
    if (TInstance* inst = GetObject(cell); inst && inst->RefCount < 0) ++finalizedButHeld;
  });
  EXPECT_GT(finalizedButHeld, 0);
  system.reset();
}

// Forgetting the values of the tree (a page unloads) destroys the instances class by class.
// A member may still point to an instance of a class forgotten before: its release later
// counts down that destroyed record. A destructor that allocates meanwhile must not be given
// that record, or the late release would count down the new object, held by nothing then.
TEST_F(SnippetLifetimeTest, ForgettingValuesReusesNoRecordWhileItRuns) {
  AddClass("Held", "extends Object;\nx = 0;\n");
  AddClass("Holder", "extends Object;\ndestructor done() { $made = new Held(); }\nheld = null;\n");
  EXPECT_EQ(Run("extends Object; $h = new Holder(); $h.held = new Held(); print(\"set\");"),
            Lines{"set"});
  system->Tree.Root()->forgetValues();
  const TScriptValue* made = GlobalCell(system->Tree, "$made");
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(made->Tag, vkObject);
  EXPECT_EQ(made->Object->RefCount, 1);
  EXPECT_EQ(Boxes(), "");
}

}  // namespace
}  // namespace kelvo::testing
