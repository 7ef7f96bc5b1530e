// The natives of classes.lang.Object: logging, globals, reflection, collector hooks,
// resources, process control from inside a running process, and the argument checks.
#include <gtest/gtest.h>

#include "natives/CoreNativesFixture.h"
#include "platform/ShiftJis.h"
#include "resources/Globals.h"

namespace kelvo {
namespace {

using testing::Asm;
using testing::CoreNativesFixture;

class ObjectNativesTest : public CoreNativesFixture {
 protected:
  // Player made compilable, with a member and a constructor that would set it.
  void CompilePlayer() {
    // Gives Player the member "hp" at slot 0, the slot the constructor writes.
    player->MemberSlot("hp");
    Asm ctor;
    // Constructor body: this.hp = 100, with the assigned value popped, then return this.
    ctor.Op(Op_PushThis_SMemberValPtr, {0, 0}).PushInt(100).Op(Op_Subst).Op(Op_Pop);
    ctor.Op(Op_PushThis).Op(Op_Ret);
    Special<TConstructor>(player, "constructor", 0, 0, ctor);
    // Without this flag, _newInstance raises the error checked in
    // NewInstanceOfAnUncompiledClassIsAnError.
    player->Compiled = true;
  }
  // True for an object value that is the fixture's own self. Natives that have nothing to give
  // back return their receiver, and this is the check for that.
  bool IsReceiver(const TScriptValue& v) { return v.Tag == vkObject && v.Object == self.Object; }
};

// The three values are logged as the string itself, 2.5f as "2.5" and null as "null". Only the
// last three log lines are compared, because earlier lines may be present.
TEST_F(ObjectNativesTest, PrintLogsTheTextForm) {
  const TScriptValue result = Obj("print", {Keep(Str("hello"))});
  Obj("print", {FloatValue(2.5f)});
  Obj("print", {NullValue()});
  ASSERT_GE(logs.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(logs.end() - 3, logs.end()),
            (std::vector<std::string>{"hello", "2.5", "null"}));
  EXPECT_TRUE(IsReceiver(result));
}

TEST_F(ObjectNativesTest, GetGlobalAndSetGlobal) {
  EXPECT_TRUE(IsReceiver(Obj("setGlobal", {Keep(Str("$score")), IntValue(5)})));
  EXPECT_EQ(Obj("getGlobal", {Keep(Str("$SCORE"))}).Int, 5);  // names ignore case
  // A missing "$" global is made, null; other names have no cell and give 0.
  EXPECT_EQ(Obj("getGlobal", {Keep(Str("$fresh"))}).Tag, vkNull);
  // Reading a missing "$" name made a cell for it under the user globals.
  EXPECT_NE(tree.UserGlobals()->findChild("$fresh"), nullptr);
  // Names without a leading "$", with a dot, or empty give int 0 and get no cell.
  for (const char* noCell : {"score", "$a.b", ""}) {
    const TScriptValue v = Obj("getGlobal", {Keep(Str(noCell))});
    EXPECT_EQ(v.Tag, vkInt) << noCell;
    EXPECT_EQ(v.Int, 0) << noCell;
  }
  // The value is a counted copy: an object held by a global and by the result.
  TScriptValue obj = Keep(NewObject(MakeClass("Thing")));
  Obj("setGlobal", {Keep(Str("$thing")), obj});
  // One reference held by the test and one by the global; the getGlobal result below adds a third.
  EXPECT_EQ(obj.Object->RefCount, 2);
  const TScriptValue got = Obj("getGlobal", {Keep(Str("$thing"))});
  EXPECT_EQ(got.Object, obj.Object);
  EXPECT_EQ(obj.Object->RefCount, 3);
  // Clears the global so that its reference does not outlive the test.
  SetNull(*GlobalCell(tree, "$thing"));
}

TEST_F(ObjectNativesTest, ClassNameIsAndHandles) {
  TRTTI* base = MakeClass("Base");
  TRTTI* derived = MakeClass("Derived", {}, base);
  TScriptValue d = Keep(NewObject(derived));
  TScriptValue b = Keep(NewObject(base));
  const TScriptValue name = CallOn(objectNatives, "_getClassName", d, {});
  EXPECT_EQ(Text(name), "Derived");
  // The class name comes back as a string object of the machine.
  EXPECT_TRUE(IsStringObject(vm, name.Object));

  // is is 1 when the receiver's class is classRef's class or derives from it.
  struct Case {
    TScriptValue receiver, classRef;
    int32_t is;
  } cases[] = {
      {d, derived->SelfCell, 1},
      {d, base->SelfCell, 1},
      {b, derived->SelfCell, 0},
      {b, IntValue(static_cast<int32_t>(base->SelfCell.Host)), 0},  // an int, not a class
      {b, stringClass->SelfCell, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CallOn(objectNatives, "native_is", c.receiver, {c.classRef}).Int, c.is)
        << Text(c.receiver) << " is " << Text(c.classRef);

  const int32_t handle = static_cast<int32_t>(d.Object->Handle);
  // _n_objhandle gives an object's Handle, and 0 for a value that is not an object.
  EXPECT_EQ(Obj("_n_objhandle", {d}).Int, handle);
  EXPECT_EQ(Obj("_n_objhandle", {IntValue(5)}).Int, 0);
  EXPECT_EQ(Obj("_n_refcount", {IntValue(handle)}).Int, 1);
  TScriptValue again;
  CopyVal(again, d);
  Keep(again);
  // _n_refcount also takes the handle as a float. The copy kept in again raised the count from 1
  // to 2.
  EXPECT_EQ(Obj("_n_refcount", {FloatValue(static_cast<float>(handle))}).Int, 2);
  // Handles that lead to no live instance count nothing.
  for (int32_t bogus : {0, -1, 999999})
    EXPECT_EQ(Obj("_n_refcount", {IntValue(bogus)}).Int, 0) << bogus;
  TScriptValue gone = NewObject(base);
  const int32_t goneHandle = static_cast<int32_t>(gone.Object->Handle);
  // Once the only reference is released, the handle leads to no instance.
  Release(gone);
  EXPECT_EQ(Obj("_n_refcount", {IntValue(goneHandle)}).Int, 0);
}

TEST_F(ObjectNativesTest, NewInstanceMakesAnObjectWithoutItsConstructor) {
  CompilePlayer();
  const TScriptValue made = Obj("_newInstance", {Keep(Str("usr.classes.Player"))});
  ASSERT_EQ(made.Tag, vkObject);
  EXPECT_EQ(made.Object->Class, player);
  EXPECT_EQ(made.Object->RefCount, 1);
  EXPECT_EQ(made.Object->Members()[0].Tag, vkNull);
  // By its short name too; what is not a class gives 0.
  EXPECT_EQ(Obj("_newInstance", {Keep(Str("Player"))}).Object->Class, player);
  // A package name, a missing name and a resource that is not a class each give int 0.
  for (const char* notAClass : {"usr.classes", "nothing", "$seven"}) {
    const TScriptValue v = Obj("_newInstance", {Keep(Str(notAClass))});
    EXPECT_EQ(v.Tag, vkInt) << notAClass;
    EXPECT_EQ(v.Int, 0) << notAClass;
  }
}

TEST_F(ObjectNativesTest, NewInstanceOfAnUncompiledClassIsAnError) {
  EXPECT_EQ(testing::ErrorOf([&] { Obj("_newInstance", {Keep(Str("Player"))}); }),
            SJ("クラス") + player->IdentityText() +
                SJ("はコンパイルが完了していないため、インスタンスを生成できません"));
}

TEST_F(ObjectNativesTest, ClearAllValuesReleasesEveryMember) {
  TRTTI* holder = MakeClass("Holder", {"a", "b", "c"});
  TScriptValue h = Keep(NewObject(holder));
  TScriptValue inner = Keep(NewObject(MakeClass("Inner")));
  SetInt(Member(h, "a"), 5);
  CopyVal(Member(h, "b"), inner);
  EXPECT_EQ(inner.Object->RefCount, 2);
  // Each member becomes int 0, and an object held by a member is released: inner drops from 2 to
  // 1.
  const TScriptValue result = CallOn(objectNatives, "_n_clearAllValues", h, {});
  EXPECT_EQ(result.Object, h.Object);
  for (const char* m : {"a", "b", "c"}) {
    EXPECT_EQ(Member(h, m).Tag, vkInt) << m;
    EXPECT_EQ(Member(h, m).Int, 0) << m;
  }
  EXPECT_EQ(inner.Object->RefCount, 1);
}

TEST_F(ObjectNativesTest, TObjectMakesAHostReferenceThatIsCheckedWhereUsed) {
  TScriptValue list = Arr("native_init");
  // TObject wraps any integer as a host value without looking it up; the check happens where the
  // value is used.
  const TScriptValue ref = Obj("TObject", {IntValue(static_cast<int32_t>(list.Host))});
  ASSERT_EQ(ref.Tag, vkHost);
  EXPECT_EQ(ref.Host, list.Host);
  Arr("native_add", {ref, IntValue(1)});  // the handle of a live list is that list
  EXPECT_EQ(Arr("native_size", {list}).Float, 1.0f);
  // Any other integer leads nowhere: a run-time error, not a read of foreign memory.
  const TScriptValue bogus = Obj("TObject", {IntValue(12345)});
  // ErrorOf gives "(no error)" when the call raises nothing.
  EXPECT_NE(testing::ErrorOf([&] { Arr("native_size", {bogus}); }), "(no error)");
  Arr("native_free", {list});
}

TEST_F(ObjectNativesTest, CollectorHookMarksTheValue) {
  TScriptValue obj = Keep(NewObject(MakeClass("Marked")));
  // The same object is marked twice, then an int, which has nothing to mark.
  Obj("native_gc_mark", {obj});
  Obj("native_gc_mark", {obj});
  Obj("native_gc_mark", {IntValue(3)});
  EXPECT_EQ(obj.Object->Mark, 2);  // the first visit, then one more reference found
  // Resets Mark so the object is not left marked.
  obj.Object->Mark = 0;
}

TEST_F(ObjectNativesTest, ResourcesAreFoundInitialisedAndWrapped) {
  // The "$seven" resource has a value text that evaluates to 7, and an unknown name also answers
  // 1.
  EXPECT_EQ(Obj("_n_initResource", {Keep(Str("$seven"))}).Int, 1);
  EXPECT_EQ(GlobalCell(tree, "$seven")->Int, 7);  // its value text was evaluated
  EXPECT_EQ(Obj("_n_initResource", {Keep(Str("no.such"))}).Int, 1);
  // Player's source file is missing: init raises, the native answers 0 and goes on.
  EXPECT_EQ(Obj("_n_initResource", {Keep(Str("usr.classes.Player"))}).Int, 0);

  // The wrapper object handed back is the very object held in the resource's objectCell; an
  // unknown name gives int 0.
  const TScriptValue wrapped = Obj("_n_getResource", {Keep(Str("usr"))});
  ASSERT_EQ(wrapped.Tag, vkObject);
  EXPECT_EQ(wrapped.Object->Class, wrapperClass);
  EXPECT_EQ(wrapped.Object, tree.Lookup("usr")->objectCell.Object);
  EXPECT_EQ(wrapped.Object->RefCount, 3);  // $_2, the resource's cell and the result
  const TScriptValue missing = Obj("_n_getResource", {Keep(Str("no.such"))});
  EXPECT_EQ(missing.Tag, vkInt);
  EXPECT_EQ(missing.Int, 0);
}

// Each native is given fewer arguments than it needs, and each returns its receiver without
// acting. The last three group returns the receiver even with arguments.
TEST_F(ObjectNativesTest, TooFewArgumentsLeaveTheReceiver) {
  struct Case {
    const char* native;
    std::vector<TScriptValue> args;
  } cases[] = {
      {"print", {}},
      {"getkey", {}},
      {"getGlobal", {}},
      {"setGlobal", {Keep(Str("$x"))}},
      {"_newInstance", {}},
      {"TObject", {}},
      {"native_is", {}},
      {"native_gc_mark", {}},
      {"_n_refcount", {}},
      {"_n_objhandle", {}},
      {"sin", {}},
      {"cos", {}},
      {"angle", {IntValue(1)}},
      {"dist", {IntValue(1)}},
      {"trunc", {}},
      {"floor", {}},
      {"valueOf", {}},
      {"_n_initResource", {}},
      {"_n_getResource", {}},
      // natives without effect
      {"setMapPat", {IntValue(1), IntValue(2), IntValue(3), IntValue(4)}},
      {"_inspect", {IntValue(1)}},
      {"_dynamicInspect", {}},
  };
  for (const Case& c : cases) EXPECT_TRUE(IsReceiver(Obj(c.native, c.args))) << c.native;
  EXPECT_EQ(GlobalCell(tree, "$x")->Tag, vkNull);  // setGlobal with one argument set nothing
  // Outside a running process the process natives of Object have nothing to act on.
  for (const char* native : {"suspend", "currentProcess", "currentFunc", "breakExec"})
    EXPECT_TRUE(IsReceiver(Obj(native))) << native;
  // Puts GlobalBudget back to the standard budget after the process natives called above.
  vm.RunState().GlobalBudget = TRunState::kStandardBudget;
}

// ---- Process control from inside a running process ----

class ProcessControlTest : public CoreNativesFixture {
 protected:
  ProcessControlTest() {
    // A Worker with the single member count, derived from objectClass.
    worker = MakeClass("Worker", {"count"}, objectClass);
    countSlot = static_cast<uint32_t>(worker->MemberSlot("count"));
  }
  // The handle of the native declared under that name, which is the operand of Op_NativeCall.
  uint32_t Fn(const char* native) { return H(declared.at(native)); }
  // this.count += 1
  Asm& Count(Asm& a) {
    // this.count += 1 through a member pointer, with the result popped.
    a.Op(Op_PushThis_SMemberValPtr, {0, countSlot}).PushInt(1).Op(Op_AddSubst).Op(Op_Pop);
    return a;
  }
  TRTTI* worker = nullptr;
  uint32_t countSlot = 0;
};

TEST_F(ProcessControlTest, SuspendStopsAfterTheCallAndContinuesThere) {
  Asm code;
  // {0, ...} calls with no arguments: PushThis supplies the receiver, and Op_Pop drops the
  // native's result.
  Count(code).Op(Op_PushThis).Op(Op_NativeCall, {0, Fn("suspend")}).Op(Op_Pop);
  Count(code).PushInt(7).Op(Op_Ret);
  Method(worker, "run", 0, 0, code);
  TScriptValue w = Keep(NewObject(worker));
  TProcess* p = Start(w, "run");
  kelvo::Run(p, 0);
  EXPECT_TRUE(p->Suspended);
  EXPECT_FALSE(p->Halted);
  EXPECT_EQ(Member(w, "count").Int, 1);
  // A suspension does not set Preempted.
  EXPECT_FALSE(vm.RunState().Preempted);
  kelvo::Run(p, 0);
  EXPECT_TRUE(p->Halted);
  EXPECT_EQ(Member(w, "count").Int, 2);
  ASSERT_NE(p->ResultCell, nullptr);
  EXPECT_EQ(p->ResultCell->Int, 7);
}

TEST_F(ProcessControlTest, CurrentProcessAndCurrentFunc) {
  Asm walk;
  walk.Op(Op_PushThis).Op(Op_NativeCall, {0, Fn("currentFunc")}).Op(Op_Ret);
  Method(worker, "walk", 0, 0, walk);
  Asm who;
  who.Op(Op_PushThis).Op(Op_NativeCall, {0, Fn("currentProcess")}).Op(Op_Ret);
  Method(worker, "who", 0, 0, who);
  // Main code: setGlobal("$where", currentFunc())
  Asm main;
  main.Op(Op_PushThis).PushString("$where").Op(Op_PushThis);
  // {2, ...} passes two arguments, "$where" and the currentFunc result, with this beneath them as
  // the receiver.
  main.Op(Op_NativeCall, {0, Fn("currentFunc")}).Op(Op_NativeCall, {2, Fn("setGlobal")});
  main.Op(Op_Pop).Op(Op_Halt);
  Main(worker, main);

  TScriptValue w = Keep(NewObject(worker));
  // Inside walk, currentFunc gives the running method's name.
  EXPECT_EQ(Call(w, "walk"), "walk");
  TProcess* p = Start(w, "who");
  kelvo::Run(p, 0);
  ASSERT_NE(p->ResultCell, nullptr);
  EXPECT_EQ(p->ResultCell->Tag, vkHost);
  // currentProcess gives a host value holding the running process's own handle.
  EXPECT_EQ(p->ResultCell->Host, p->HostHandle());
  // In main code there is no function: the value is the receiver.
  kelvo::Run(Start(w), 0);
  EXPECT_EQ(GlobalCell(tree, "$where")->Object, w.Object);
  SetNull(*GlobalCell(tree, "$where"));
}

class RecordingDebugger : public TDebugStopHook {
 public:
  void Stopped(TVirtualMachine& vm, TProcess& process) override {
    ++stops;
    // Setting the standard budget is how this hook lets the machine run on after a stop.
    vm.RunState().GlobalBudget = TRunState::kStandardBudget;  // "run"
  }
  int stops = 0;
};

// The first Run ends right after breakExec with one stop of the debugger; the second Run goes on
// from after the call and does not stop again.
TEST_F(ProcessControlTest, BreakExecEndsTheSliceInTheDebugger) {
  RecordingDebugger debugger;
  vm.RunState().DebugHook = &debugger;
  Asm code;
  code.Op(Op_PushThis).Op(Op_NativeCall, {0, Fn("breakExec")}).Op(Op_Pop);
  Count(code).PushInt(1).Op(Op_Ret);
  Method(worker, "run", 0, 0, code);
  TScriptValue w = Keep(NewObject(worker));
  TProcess* p = Start(w, "run");
  kelvo::Run(p, 0);
  EXPECT_EQ(debugger.stops, 1);
  EXPECT_FALSE(p->Halted);
  EXPECT_EQ(Member(w, "count").Int, 0);  // nothing after the call ran in this slice
  kelvo::Run(p, 0);
  EXPECT_TRUE(p->Halted);
  EXPECT_EQ(Member(w, "count").Int, 1);
  EXPECT_EQ(debugger.stops, 1);
  vm.RunState().DebugHook = nullptr;
}

}  // namespace
}  // namespace kelvo
