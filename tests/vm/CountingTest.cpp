#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/ShiftJis.h"
#include "vm/Arithmetic.h"
#include "vm/VmFixture.h"

namespace kelvo {
namespace {

using testing::ErrorOf;
using testing::FakeRunner;
using testing::VmFixture;

class CountingTest : public VmFixture {
 protected:
  TRTTI* node = MakeClass("Node", {"next", "value"});
};

TEST_F(CountingTest, StoresCountEachHoldingCell) {
  TInstance* inst = node->NewInstance();
  EXPECT_EQ(inst->RefCount, 0);
  TScriptValue x, y;
  SetObject(x, inst);
  CopyVal(y, x);
  EXPECT_EQ(inst->RefCount, 2);
  CopyVal(y, y);  // copying a cell onto itself keeps the count
  EXPECT_EQ(inst->RefCount, 2);

  // Every store releases what the destination held.
  SetInt(x, 1);
  EXPECT_EQ(inst->RefCount, 1);
  CopyVal(y, nullptr);
  EXPECT_EQ(y.Tag, vkNull);
  EXPECT_EQ(inst->RefCount, 0);

  // A count of 0 frees nothing: the record and its members stay as they were.
  SetObject(x, inst);
  SetFloat(Member(x, "value"), 2.5f);
  SetNull(x);
  EXPECT_EQ(inst->RefCount, 0);
  EXPECT_EQ(inst->Members()[1].Tag, vkFloat);
  EXPECT_EQ(vm.InstanceFromHandle(inst->Handle), inst);

  // Non-object kinds never touch a count.
  TScriptValue h;
  SetObject(h, inst);
  SetHost(h, node->HostHandle());
  EXPECT_EQ(inst->RefCount, 0);
  EXPECT_EQ(GetObject(h), nullptr);
  EXPECT_EQ(GetHost(h), node->HostHandle());
  EXPECT_EQ(GetHost(IntValue(7)), 0u);
}

TEST_F(CountingTest, ReleaseErrors) {
  TScriptValue x = NewObject(node);
  TInstance* inst = x.Object;
  Release(x);
  EXPECT_EQ(ErrorOf([&] { Release(x); }),
            "Node@" + std::to_string(inst->Handle) + SJ(":参照カウントが負になりました"));
  EXPECT_EQ(inst->RefCount, -1);

  TScriptValue empty = UncountedObjectValue(nullptr);
  EXPECT_EQ(ErrorOf([&] { Release(empty); }), "null" + SJ(":どうやってきたの？"));
  // A failing release leaves the destination of a store untouched.
  EXPECT_EQ(ErrorOf([&] { SetInt(empty, 3); }), "null" + SJ(":どうやってきたの？"));
  EXPECT_EQ(empty.Tag, vkObject);
}

TEST_F(CountingTest, StringsStartUncounted) {
  TInstance* s = NewString(vm, "abc");
  EXPECT_EQ(s->RefCount, 0);
  EXPECT_EQ(StringText(vm, *s), "abc");
  TScriptValue cell = Str("def");
  EXPECT_EQ(cell.Object->RefCount, 1);
  EXPECT_EQ(Text(cell), "def");

  // The "_body" hint follows a changed String class.
  TRTTI* other = MakeClass("String2", {"pad", "_body"});
  vm.SetStringClass(other);
  TScriptValue moved = Str("xyz");
  EXPECT_EQ(moved.Object->Class, other);
  EXPECT_EQ(Text(moved), "xyz");
  EXPECT_EQ(vm.BodySlotHint(), 1);

  TRTTI* bodiless = MakeClass("Bare", {"text"});
  vm.SetStringClass(bodiless);
  EXPECT_EQ(ErrorOf([&] { NewString(vm, "q"); }), SJ("変数_bodyは定義されていません"));

  // The String class's _free_body frees the body; the text form then is empty.
  vm.SetStringClass(other);
  TScriptValue freed = Str("gone");
  const size_t hosts = vm.Hosts().Live();
  FreeStringBody(vm, Member(freed, "_body"));
  EXPECT_EQ(vm.Hosts().Live(), hosts - 1);
  EXPECT_EQ(Text(freed), "");
}

// A dropped string gives its body back when its record is reused, and the next string takes
// that body under a new handle: the old handle, kept anywhere, must reach nothing. Bodies too
// large to keep are destroyed instead.
TEST_F(CountingTest, AFinalizedStringsBodyHandleStaysDead) {
  for (const std::string& text : {std::string("old"), std::string(5000, 'x')}) {
    SCOPED_TRACE(text.size());
    TScriptValue old = Str(text);
    TInstance* const record = old.Object;
    const TScriptValue oldBody = Member(old, "_body");
    SetNull(old);                    // count 0: finalized when its record is reused
    TScriptValue reused = Str("a");  // the record of `old`; its body is given back here
    EXPECT_EQ(reused.Object, record);
    TScriptValue next = Str("b");  // takes a kept body, if `old`'s was kept
    EXPECT_EQ(StringBody(vm, oldBody), nullptr);
    const size_t hosts = vm.Hosts().Live();
    FreeStringBody(vm, oldBody);  // through the dead handle: frees nothing
    EXPECT_EQ(vm.Hosts().Live(), hosts);
    EXPECT_NE(GetHost(Member(next, "_body")), GetHost(oldBody));
    EXPECT_EQ(Text(reused), "a");
    EXPECT_EQ(Text(next), "b");
    SetNull(reused);
    SetNull(next);
  }
}

// A dropped string's record handed out again in place: whatever its other members held is
// released and they come back null, as for any record; the body goes back either way.
TEST_F(CountingTest, AReusedStringRecordReleasesAndClearsItsMembers) {
  vm.SetStringClass(MakeClass("String3", {"pad", "_body", "extra"}));
  for (const bool holdsObject : {false, true}) {
    SCOPED_TRACE(holdsObject ? "an object in a member" : "numbers only");
    TScriptValue held = NewObject(node);
    TScriptValue old = Str("old");
    TInstance* const record = old.Object;
    const TScriptValue oldBody = Member(old, "_body");
    if (holdsObject) CopyVal(Member(old, "pad"), &held);
    SetFloat(Member(old, "extra"), 1.5f);
    SetNull(old);
    TScriptValue reused = Str("new");
    ASSERT_EQ(reused.Object, record);
    EXPECT_EQ(held.Object->RefCount, 1);
    EXPECT_EQ(Member(reused, "pad").Tag, vkNull);
    EXPECT_EQ(Member(reused, "extra").Tag, vkNull);
    EXPECT_EQ(StringBody(vm, oldBody), nullptr);
    EXPECT_EQ(Text(reused), "new");
    SetNull(reused);
    SetNull(held);
  }
}

// The + operator on a string that only its operand cell holds grows that string's body into
// the result: the texts must come out as from a fresh join, a string held elsewhere must keep
// its text, and the dropped string's body keeps its handle (until the string is finalized)
// with its text given away.
TEST_F(CountingTest, AJoinTakesOverTheTextOfALeftStringHeldNowhereElse) {
  struct Case {
    const char* name;
    TScriptValue right;
    std::string joined;
  };
  const Case cases[] = {
      {"int", IntValue(-42), "ab-42"},
      {"string", Str("cd"), "abcd"},
      {"null", TScriptValue{}, "abnull"},
  };
  for (const Case& c : cases) {
    for (const bool heldElsewhere : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (heldElsewhere ? " held" : " dropped"));
      TScriptValue a = Str("ab");
      TScriptValue held;
      if (heldElsewhere) CopyVal(held, &a);
      TInstance* const left = a.Object;
      const TScriptValue leftBody = Member(a, "_body");
      TScriptValue b = c.right;
      AddRef(b);
      ValAdd(vm, a, b);
      EXPECT_EQ(Text(a), c.joined);
      EXPECT_NE(a.Object, left);
      EXPECT_EQ(b.Tag, vkNull);
      if (heldElsewhere) {
        EXPECT_EQ(Text(held), "ab");
        EXPECT_NE(StringBody(vm, leftBody), nullptr);
      } else {
        // The dropped left string's body gave its text away; it goes with its record.
        const TfString* body = StringBody(vm, leftBody);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->Text, "");
        EXPECT_NE(GetHost(Member(a, "_body")), GetHost(leftBody));
      }
      SetNull(a);
      SetNull(held);
    }
  }
  // The left string's text is whole again when the join fails.
  TScriptValue a = Str("ab");
  TScriptValue b = IntValue(1);
  vm.StringClass()->Compiled = false;
  const std::string notCompiled = ErrorOf([&] { vm.StringClass()->NewInstance(); });
  EXPECT_NE(notCompiled, "(no error)");
  EXPECT_EQ(ErrorOf([&] { ValAdd(vm, a, b); }), notCompiled);
  vm.StringClass()->Compiled = true;
  EXPECT_EQ(Text(a), "ab");
  SetNull(a);
}

class InstancePoolTest : public VmFixture {
 protected:
  InstancePoolTest() { vm.SetRunner(&runner); }
  void AddDestructor(TRTTI* cls) {
    cls->AppendMethod(vm.NewFunction<TDestructor>(cls, "destructor"));
  }
  FakeRunner runner;
  TRTTI* node = MakeClass("Node", {"next", "value"});
};

// Finalized at its reuse, with a destructor (the record passes through the free state) and
// without one (it is handed out again in place): either way the members are released, the
// record comes back null with its handle, and the counters stay exact.
TEST_F(InstancePoolTest, ReuseFinalizesTheDroppedObject) {
  for (const bool destructor : {true, false}) {
    SCOPED_TRACE(destructor ? "destructor" : "none");
    TRTTI* cls = MakeClass(destructor ? "Done" : "Plain", {"next", "value"});
    if (destructor) AddDestructor(cls);
    runner.calls.clear();
    TScriptValue held = NewObject(node);
    const int64_t live = vm.LiveInstanceCount;
    TScriptValue x = NewObject(cls);
    TInstance* first = x.Object;
    const uint32_t handle = first->Handle;
    CopyVal(Member(x, "next"), held);
    SetInt(Member(x, "value"), 5);
    EXPECT_EQ(held.Object->RefCount, 2);

    SetNull(x);  // count 0: nothing runs yet
    EXPECT_TRUE(runner.calls.empty());
    EXPECT_EQ(held.Object->RefCount, 2);
    first->Mark = 3;  // as a record made during a collection may be left

    TInstance* again = cls->NewInstance();
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->Handle, handle);
    EXPECT_EQ(runner.calls,
              destructor ? std::vector<std::string>{"destructor Done#" + std::to_string(handle)}
                         : std::vector<std::string>{});
    EXPECT_EQ(held.Object->RefCount, 1);  // the finalized member was released
    EXPECT_EQ(again->Members()[0].Tag, vkNull);
    EXPECT_EQ(again->Members()[1].Tag, vkNull);
    EXPECT_EQ(again->RefCount, 0);
    EXPECT_EQ(again->Mark, 0);
    EXPECT_EQ(cls->InstantiationCount, 2);
    EXPECT_EQ(vm.LiveInstanceCount, live + 1);
    // Still the handed-out record: unstored, it is the one the next instance takes.
    EXPECT_EQ(cls->NewInstance(), first);
    EXPECT_EQ(vm.LiveInstanceCount, live + 1);
    SetNull(held);
  }
}

TEST_F(InstancePoolTest, PoolAndCounters) {
  const int64_t blocks = vm.Allocator().BlocksHeld();
  TScriptValue a = NewObject(node), b = NewObject(node);
  EXPECT_EQ(node->Instances.size(), 2u);
  EXPECT_EQ(node->RecordSize, 2);
  EXPECT_EQ(vm.Allocator().BlocksHeld(), blocks + 2);
  EXPECT_EQ(vm.LiveInstanceCount, 2);
  EXPECT_NE(a.Object->Handle, b.Object->Handle);
  EXPECT_GT(a.Object->Handle, 0u);
  EXPECT_EQ(node->LiveInstances(), (std::vector<TInstance*>{a.Object, b.Object}));

  // The first reusable record is taken, scanning from the start of the pool.
  TInstance* second = b.Object;
  SetNull(b);
  TScriptValue again;
  SetObject(again, node->NewInstance());
  EXPECT_EQ(again.Object, second);
  EXPECT_EQ(node->Instances.size(), 2u);
  TScriptValue third = NewObject(node);
  EXPECT_EQ(third.Object->PoolIndex, 2u);
  // A record before the later ones is found again once it is let go.
  TInstance* first = a.Object;
  SetNull(a);
  EXPECT_EQ(node->NewInstance(), first);

  // A member added after the first instance does not change the record size.
  node->MemberSlot("late");
  TScriptValue c = NewObject(node);
  EXPECT_EQ(c.Object->MemberCount, 2u);
  int32_t hint = -1;
  EXPECT_EQ(ErrorOf([&] { TRTTI::MemberCell(*c.Object, vm.Symbols().SymbolOf("late"), hint); }),
            SJ("変数lateは定義されていません"));
  EXPECT_EQ(ErrorOf([&] { TRTTI::MemberAt(*c.Object, 2); }), "List index out of bounds (2)");

  // Forgetting the values (a reset of the whole tree) finalizes every present record.
  node->ForgetValues();
  for (TInstance* inst : node->Instances) EXPECT_EQ(inst->RefCount, -1);
  EXPECT_EQ(vm.LiveInstanceCount, 0);

  TRTTI* raw = vm.NewClass("Raw");
  EXPECT_EQ(ErrorOf([&] { raw->NewInstance(); }),
            SJ("クラス") + raw->IdentityText() +
                SJ("はコンパイルが完了していないため、インスタンスを生成できません"));
  EXPECT_TRUE(raw->LiveInstances().empty());
}

// Many objects held while temporaries come and go, records released out of order: every
// new instance takes the first record of the pool that is unreferenced or free, exactly as a
// scan from the start would find it. The pool grows past 4096 records, so the search passes
// through every level of its index.
TEST_F(InstancePoolTest, ReuseTakesTheFirstReusableRecordOfALargePool) {
  std::mt19937 random(7);
  std::vector<TScriptValue> held;
  auto firstReusable = [&]() -> TInstance* {
    for (TInstance* inst : node->Instances)
      if (inst->RefCount <= 0) return inst;
    return nullptr;  // a new record is appended
  };
  for (int step = 0; step < 12000; ++step) {
    const unsigned op = random() % 8;
    if (op == 0 && !held.empty()) {
      // Let go of a held object somewhere in the pool.
      const size_t i = random() % held.size();
      SetNull(held[i]);
      held[i] = held.back();
      held.pop_back();
      continue;
    }
    TInstance* expected = firstReusable();
    const size_t poolSize = node->Instances.size();
    TInstance* inst = node->NewInstance();
    if (expected)
      ASSERT_EQ(inst, expected) << "step " << step;
    else
      ASSERT_EQ(node->Instances.size(), poolSize + 1) << "step " << step;
    ASSERT_EQ(inst->RefCount, 0);
    if (op < 6) SetObject(held.emplace_back(), inst);  // else a temporary, dropped unstored
  }
  EXPECT_GT(node->Instances.size(), 4096u);
  for (TScriptValue& cell : held) SetNull(cell);
}

// A member whose release fails is logged and the members after it are not released: when
// the record is destroyed (it becomes a free slot) and when it is reused in place (its cells
// come back null all the same).
TEST_F(InstancePoolTest, FailingMemberReleaseIsLoggedAndTheSlotFreed) {
  for (const bool reused : {false, true}) {
    SCOPED_TRACE(reused ? "reused in place" : "destroyed");
    logs.clear();
    TRTTI* cls = MakeClass(reused ? "Kept" : "Gone", {"next", "value"});
    const int64_t live = vm.LiveInstanceCount;
    TScriptValue holder = NewObject(cls);  // the first record of the pool
    TScriptValue victim = NewObject(cls);
    TScriptValue other = NewObject(cls);
    CopyVal(Member(holder, "value"), other);
    // An uncounted reference in the first member makes its release fail.
    Member(holder, "next") = UncountedObjectValue(victim.Object);
    Release(victim);
    ClearCell(victim);
    TInstance* h = holder.Object;
    Release(holder);
    if (reused) {
      EXPECT_EQ(cls->NewInstance(), h);
      EXPECT_EQ(h->RefCount, 0);
      EXPECT_EQ(h->Members()[0].Tag, vkNull);
      EXPECT_EQ(h->Members()[1].Tag, vkNull);
    } else {
      cls->DestroyInstance(*h);
      EXPECT_EQ(h->RefCount, -1);
    }
    EXPECT_EQ(logs, std::vector<std::string>{"Decref failed at " + cls->Name + ".next"});
    EXPECT_EQ(other.Object->RefCount, 2);  // after the failing member: not released
    // The victim, unreferenced but not finalized, the other object, and the reused record.
    EXPECT_EQ(vm.LiveInstanceCount, live + (reused ? 3 : 2));
  }
}

TEST_F(InstancePoolTest, ResetKeepsOnlyReferencedRecords) {
  TScriptValue kept = NewObject(node);
  TScriptValue dropped = NewObject(node);
  SetNull(dropped);
  TFunction* f = vm.NewFunction<TNormalFunction>(node, "run");
  node->AppendMethod(f);
  const size_t hosts = vm.Hosts().Live();
  const int64_t blocks = vm.Allocator().BlocksHeld();

  node->ResetClass();
  EXPECT_FALSE(node->Compiled);
  EXPECT_EQ(node->MemberNames.Count(), 0);
  EXPECT_TRUE(node->Methods.empty());
  EXPECT_EQ(vm.Hosts().Live(), hosts - 1);  // the function had no other user
  // The unreferenced record and two member-name entries went back to the allocator.
  EXPECT_EQ(vm.Allocator().BlocksHeld(), blocks - 3);
  EXPECT_EQ(node->Instances, std::vector<TInstance*>{kept.Object});

  // The kept record is valid memory; the class cannot go while it is held.
  EXPECT_EQ(Text(kept), "Node@" + std::to_string(kept.Object->Handle));
  EXPECT_EQ(ErrorOf([&] { vm.DestroyClass(node); }),
            node->IdentityText() + SJ(":オブジェクトがまだ残っています"));

  // Recompiled with another layout, the old record is never reused.
  node->MemberSlot("a");
  node->MemberSlot("b");
  node->MemberSlot("c");
  node->Compiled = true;
  TInstance* oldRecord = kept.Object;
  SetNull(kept);
  TInstance* fresh = node->NewInstance();
  EXPECT_NE(fresh, oldRecord);
  EXPECT_EQ(fresh->MemberCount, 3u);

  const uint32_t freshHandle = fresh->Handle;
  vm.DestroyClass(node);
  EXPECT_EQ(vm.InstanceFromHandle(freshHandle), nullptr);
}

}  // namespace
}  // namespace kelvo
