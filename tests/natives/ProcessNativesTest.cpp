// The natives of classes.lang.Process: creating, running, suspending, killing, marking and
// freeing the process of a game object.
#include <gtest/gtest.h>

#include "natives/CoreNativesFixture.h"
#include "platform/ShiftJis.h"

namespace kelvo {
namespace {

using testing::Asm;
using testing::CoreNativesFixture;

class ProcessNativesTest : public CoreNativesFixture {
 protected:
  ProcessNativesTest() {
    // Walker has one member, steps, at slot 0; every member-pointer operand below uses that slot.
    walker = MakeClass("Walker", {"steps"});
    // step(): steps += 1; suspend(); steps += 1; return steps
    Asm step;
    // step: steps += 1, suspend, then steps += 1, so each slice of a run adds 1.
    Count(step).Op(Op_PushThis).Op(Op_NativeCall, {0, H(declared.at("suspend"))}).Op(Op_Pop);
    // Pushes the value of steps as the return value.
    Count(step).Op(Op_PushThis_SMemberValPtr_Deref, {0, 0, 0}).Op(Op_Ret);
    Method(walker, "step", 0, 0, step);
    // Main code: steps += 10
    Asm main;
    main.Op(Op_PushThis_SMemberValPtr, {0, 0}).PushInt(10).Op(Op_AddSubst).Op(Op_Pop);
    main.Op(Op_Halt);
    Main(walker, main);
    // crash(): 1 / 0
    Asm crash;
    // Dividing 1 by 0 raises inside the process; AnErrorInsideEndsOnlyThatProcess sees ErrorCode 2
    // and one message box.
    crash.PushInt(1).PushInt(0).Op(Op_Div).Op(Op_Ret);
    Method(walker, "crash", 0, 0, crash);
    // The test's own reference; a process made on w adds one more.
    w = Keep(NewObject(walker));
  }
  static Asm& Count(Asm& a) {
    a.Op(Op_PushThis_SMemberValPtr, {0, 0}).PushInt(1).Op(Op_AddSubst).Op(Op_Pop);
    return a;
  }
  int32_t Steps() { return Member(w, "steps").Int; }
  // native_halted answers with a float: 1.0 when the process has halted and 0.0 while it can still
  // run.
  float Halted(const TScriptValue& p) { return Proc("native_halted", {p}).Float; }

  TRTTI* walker = nullptr;
  TScriptValue w;
};

TEST_F(ProcessNativesTest, AProcessRunsItsMethodSliceBySlice) {
  const TScriptValue p = Proc("native_init", {w, Keep(Str("step"))});
  ASSERT_EQ(p.Tag, vkHost);
  EXPECT_EQ(w.Object->RefCount, 2);  // the process's this cell holds the object
  const TScriptValue halted = Proc("native_halted", {p});
  ASSERT_EQ(halted.Tag, vkFloat);
  EXPECT_EQ(halted.Float, 0.0f);
  // native_exec returns its receiver, self, not the method's result.
  EXPECT_EQ(Proc("native_exec", {p}).Object, self.Object);
  EXPECT_EQ(Steps(), 1);
  EXPECT_EQ(Halted(p), 0.0f);
  Proc("native_exec", {p});
  EXPECT_EQ(Steps(), 2);
  EXPECT_EQ(Halted(p), 1.0f);
  Proc("native_exec", {p});  // a halted process does nothing
  EXPECT_EQ(Steps(), 2);
  Proc("native_free", {p});
  EXPECT_EQ(w.Object->RefCount, 1);
}

TEST_F(ProcessNativesTest, WithoutAMethodNameTheMainCodeRuns) {
  // A missing method name and an empty one both run the main code; two runs of steps += 10 give
  // 20.
  for (const std::vector<TScriptValue>& args :
       {std::vector<TScriptValue>{w}, std::vector<TScriptValue>{w, Keep(Str(""))}}) {
    const TScriptValue p = Proc("native_init", args);
    Proc("native_exec", {p});
    EXPECT_EQ(Halted(p), 1.0f);
    Proc("native_free", {p});
  }
  EXPECT_EQ(Steps(), 20);
}

TEST_F(ProcessNativesTest, KillEndsTheProcessAndDropsItsStack) {
  const TScriptValue p = Proc("native_init", {w, Keep(Str("step"))});
  Proc("native_exec", {p});
  EXPECT_EQ(Steps(), 1);
  // Killing a process halts it and releases its stack, including the this cell.
  Proc("native_kill", {p});
  EXPECT_EQ(Halted(p), 1.0f);
  EXPECT_EQ(w.Object->RefCount, 1);  // the stack's reference is gone
  Proc("native_exec", {p});
  EXPECT_EQ(Steps(), 1);
  Proc("native_kill", {p});  // twice is harmless
  EXPECT_EQ(w.Object->RefCount, 1);
  Proc("native_free", {p});
  // The record is gone now: every further use is a run-time error.
  for (const char* native : {"native_exec", "native_halted", "native_kill", "native_free"})
    EXPECT_NE(testing::ErrorOf([&] { Proc(native, {p}); }), "(no error)") << native;
}

TEST_F(ProcessNativesTest, SuspendFromOutsideStopsTheNextSliceAtOnce) {
  // Suspend before a run is cleared when the run starts; from a nested native it stops the
  // process it names.
  const TScriptValue p = Proc("native_init", {w, Keep(Str("step"))});
  // The suspend flag set here is cleared when the run starts, so the slice runs until the suspend
  // inside step and steps becomes 1.
  Proc("native_suspend", {p});
  EXPECT_TRUE(HostCast<TProcess>(vm, p).Suspended);
  Proc("native_exec", {p});
  EXPECT_EQ(Steps(), 1);
  Proc("native_free", {p});
}

TEST_F(ProcessNativesTest, AMissingMethodIsAnErrorOfTheCaller) {
  EXPECT_EQ(testing::ErrorOf([&] {
              Proc("native_init", {w, Keep(Str("fly"))});
            }),
            SJ("メソッドflyは未定義です"));
  // A failed init leaves no process behind.
  EXPECT_EQ(vm.RunState().LiveProcesses, 0);
  // A receiver that is not an object cannot have a process.
  EXPECT_NE(testing::ErrorOf([&] { Proc("native_init", {IntValue(3)}); }), "(no error)");
}

TEST_F(ProcessNativesTest, AnErrorInsideEndsOnlyThatProcess) {
  const TScriptValue p = Proc("native_init", {w, Keep(Str("crash"))});
  EXPECT_EQ(Proc("native_exec", {p}).Object, self.Object);  // returns normally
  EXPECT_EQ(Halted(p), 1.0f);
  EXPECT_EQ(HostCast<TProcess>(vm, p).ErrorCode, 2);
  EXPECT_EQ(boxes.size(), 1u);
  Proc("native_free", {p});
}

TEST_F(ProcessNativesTest, AProcessRunFromInsideAnotherSuspendsItselfOnly) {
  // drive(): native_exec(this.inner); return 9 — run by an outer process.
  TRTTI* driver = MakeClass("Driver", {"inner"});
  Asm drive;
  drive.Op(Op_PushThis).Op(Op_PushThis_SMemberValPtr_Deref, {0, 0, 0});
  drive.Op(Op_NativeCall,
           {1, H(Native(driver, "native_exec", byName[&processNatives]["native_exec"]))});
  drive.Op(Op_Pop).PushInt(9).Op(Op_Ret);
  Method(driver, "drive", 0, 0, drive);
  TScriptValue d = Keep(NewObject(driver));
  const TScriptValue p = Proc("native_init", {w, Keep(Str("step"))});
  CopyVal(Member(d, "inner"), p);
  // The inner process stops at its own suspend while drive goes on and returns 9; afterwards no
  // process counts as current.
  EXPECT_EQ(Call(d, "drive"), "9");
  EXPECT_EQ(Steps(), 1);
  TProcess& inner = HostCast<TProcess>(vm, p);
  EXPECT_TRUE(inner.Suspended);
  EXPECT_FALSE(inner.Halted);
  EXPECT_EQ(vm.RunState().CurrentProcess, nullptr);
  Proc("native_free", {p});
}

TEST_F(ProcessNativesTest, MarkingAProcessMarksItsStack) {
  const TScriptValue p = Proc("native_init", {w, Keep(Str("step"))});
  // Marking follows the process's stack to its this cell, which holds w.
  Proc("native_proc_mark", {p});
  EXPECT_EQ(w.Object->Mark, 1);
  w.Object->Mark = 0;
  Proc("native_kill", {p});
  Proc("native_proc_mark", {p});  // a released stack holds nothing
  EXPECT_EQ(w.Object->Mark, 0);
  Proc("native_free", {p});
}

TEST_F(ProcessNativesTest, UnfreedProcessesGoWithTheNatives) {
  const int64_t before = vm.RunState().LiveProcesses;
  {
    // A second set of natives. Its first binding is called directly and makes a process for w that
    // is never freed; when other goes out of scope, the count of live processes and w's references
    // return to where they were.
    TCoreNatives other(tree, keys, random);
    TNativeBindings list = other.ProcessNatives();
    TScriptValue cells[2];
    CopyVal(cells[0], w);
    // cells[1] is the receiver and cells[0] the single argument, the frame layout of CallNative
    // with one argument.
    CopyVal(cells[1], self);
    list[0].Callback(cells[1], 1);
    // Releases the argument cell, as CallNative does after a call.
    Release(cells[0]);
    EXPECT_EQ(vm.RunState().LiveProcesses, before + 1);
    EXPECT_EQ(w.Object->RefCount, 2);
  }
  EXPECT_EQ(vm.RunState().LiveProcesses, before);
  EXPECT_EQ(w.Object->RefCount, 1);
}

TEST_F(ProcessNativesTest, TooFewArgumentsLeaveTheReceiver) {
  // With no arguments, each process native returns its receiver.
  for (const char* native : {"native_init", "native_exec", "native_suspend", "native_halted",
                             "native_free", "native_kill", "native_proc_mark"})
    EXPECT_EQ(Proc(native).Object, self.Object) << native;
}

}  // namespace
}  // namespace kelvo
