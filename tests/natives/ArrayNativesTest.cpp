// The natives of classes.lang.Array over the host element list.
#include <gtest/gtest.h>

#include "natives/CoreNativesFixture.h"

namespace kelvo {
namespace {

using testing::CoreNativesFixture;

// Each test calls the Array natives directly, with the fixture's `self` as receiver, and watches
// `thing`, an object whose reference count shows how many copies of it the lists hold.
class ArrayNativesTest : public CoreNativesFixture {
 protected:
  ArrayNativesTest() {
    testing::Asm halt;
    halt.Op(Op_Halt);
    // Hands Main a program whose only instruction is Op_Halt, built for the class of `thing`.
    Main(thing.Object->Class, halt);
  }
  // The elements' text forms, in index order.
  std::string Items(const TScriptValue& list) {
    std::string out;
    // native_size answers a float cell, so the count is truncated to an int. An empty list comes
    // out as "[]".
    const int32_t n = static_cast<int32_t>(Arr("native_size", {list}).Float);
    for (int32_t i = 0; i < n; ++i)
      out += (i ? "," : "") + Text(Arr("native_get", {list, IntValue(i)}));
    return "[" + out + "]";
  }
  // Keep makes the fixture release this object at teardown. It holds one unit, which is why the
  // counts below start from 1.
  TScriptValue thing = Keep(NewObject(MakeClass("Thing")));
};

TEST_F(ArrayNativesTest, AddInsertGetSetDeleteAndSize) {
  const TScriptValue list = Arr("native_init");
  ASSERT_EQ(list.Tag, vkHost);
  const TScriptValue empty = Arr("native_size", {list});
  ASSERT_EQ(empty.Tag, vkFloat);
  EXPECT_EQ(empty.Float, 0.0f);

  // native_add answers the receiver, not the list.
  EXPECT_EQ(Arr("native_add", {list, IntValue(1)}).Object, self.Object);
  Arr("native_add", {list, Keep(Str("b"))});
  Arr("_n_insert", {list, IntValue(0), IntValue(0)});
  Arr("_n_insert", {list, IntValue(3), FloatValue(2.5f)});  // at the count: appended
  Arr("_n_insert", {list, FloatValue(1.7f), NullValue()});  // the index is truncated
  // Traced: [1], then [1,b], then insert 0 at 0 gives [0,1,b], insert 2.5 at 3 gives [0,1,b,2.5],
  // and insert null at 1.7 (truncated to 1) gives [0,null,1,b,2.5].
  EXPECT_EQ(Items(list), "[0,null,1,b,2.5]");
  EXPECT_EQ(Arr("native_size", {list}).Float, 5.0f);

  Arr("native_set", {list, IntValue(1), IntValue(9)});
  Arr("native_delete", {list, IntValue(3)});
  // set 9 at 1 gives [0,9,1,b,2.5], and delete at 3 removes b. LiveListCells then matches the four
  // elements left.
  EXPECT_EQ(Items(list), "[0,9,1,2.5]");
  EXPECT_EQ(vm.RunState().LiveListCells, 4);
  Arr("native_free", {list});
  EXPECT_EQ(vm.RunState().LiveListCells, 0);
}

TEST_F(ArrayNativesTest, ElementsHoldCountedCopies) {
  const TScriptValue list = Arr("native_init");
  Arr("native_add", {list, thing});
  Arr("_n_insert", {list, IntValue(0), thing});
  EXPECT_EQ(thing.Object->RefCount, 3);
  const TScriptValue got = Arr("native_get", {list, IntValue(1)});
  EXPECT_EQ(got.Object, thing.Object);
  // native_get answers a counted copy, which the fixture's held list keeps until teardown.
  EXPECT_EQ(thing.Object->RefCount, 4);
  Arr("native_set", {list, IntValue(0), IntValue(5)});  // the old element is released
  EXPECT_EQ(thing.Object->RefCount, 3);
  Arr("native_delete", {list, IntValue(1)});
  // The list is now [5]. Deleting index 1 drops the second stored copy of thing.
  EXPECT_EQ(thing.Object->RefCount, 2);
  Arr("native_add", {list, thing});
  Arr("native_free", {list});  // releases what is left
  // After free, the two units left are Keep's and the held copy from native_get.
  EXPECT_EQ(thing.Object->RefCount, 2);
}

TEST_F(ArrayNativesTest, IndexesOutsideTheListAreErrors) {
  const TScriptValue list = Arr("native_init");
  Arr("native_add", {list, IntValue(1)});
  Arr("native_add", {list, IntValue(2)});
  struct Case {
    const char* native;
    std::vector<TScriptValue> args;
    const char* message;
  } cases[] = {
      {"native_get", {list, IntValue(2)}, "List index out of bounds (2)"},
      {"native_get", {list, IntValue(-1)}, "List index out of bounds (-1)"},
      {"native_set", {list, IntValue(2), IntValue(0)}, "List index out of bounds (2)"},
      {"native_delete", {list, IntValue(5)}, "List index out of bounds (5)"},
      {"_n_insert", {list, IntValue(3), IntValue(0)}, "List index out of bounds (3)"},
      {"_n_insert", {list, IntValue(-1), IntValue(0)}, "List index out of bounds (-1)"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(testing::ErrorOf([&] { Arr(c.native, c.args); }), c.message) << c.native;
  EXPECT_EQ(Items(list), "[1,2]");  // nothing changed
  Arr("native_free", {list});
}

TEST_F(ArrayNativesTest, PackRemovesWhatConvertsToZero) {
  const TScriptValue list = Arr("native_init");
  for (const TScriptValue& v :
       {IntValue(1), NullValue(), IntValue(0), thing, FloatValue(0.5f), Keep(Str("a")),
        FloatValue(-0.9f), HostValue(list.Host), FloatValue(2.5f), IntValue(-3)})
    Arr("native_add", {list, v});
  // The one unit the list adds to Keep's.
  EXPECT_EQ(thing.Object->RefCount, 2);
  EXPECT_EQ(Arr("_n_pack", {list, IntValue(0)}).Object, self.Object);
  EXPECT_EQ(thing.Object->RefCount, 2);  // the object stays, with its unit
  // Traced: null, 0, 0.5, -0.9 and the list's own host handle are removed. 1, thing, "a", 2.5 and
  // -3 stay, so five cells are left.
  EXPECT_EQ(vm.RunState().LiveListCells, 5);
  EXPECT_EQ(Items(list), "[1," + Text(thing) + ",a,2.5,-3]");
  // Packing again without the second argument removes nothing more.
  Arr("_n_pack", {list});
  EXPECT_EQ(Arr("native_size", {list}).Float, 5.0f);
  Arr("native_free", {list});
}

TEST_F(ArrayNativesTest, ArgumentOneMustBeALiveList) {
  const TScriptValue freed = Arr("native_init");
  Arr("native_free", {freed});
  // A handle made by the process natives is live but is not a list.
  TScriptValue process = Proc("native_init", {thing, Keep(Str(""))});
  for (const TScriptValue& notAList : {IntValue(3), NullValue(), thing, freed, process})
    for (const char* native : {"native_size", "_n_pack"})
      EXPECT_NE(testing::ErrorOf([&] { Arr(native, {notAList}); }), "(no error)")
          << native << " " << Text(notAList);
  // Freeing an already freed list is an error too.
  EXPECT_NE(testing::ErrorOf([&] { Arr("native_free", {freed}); }), "(no error)");
  // Too few arguments: nothing happens and the receiver stays.
  const TScriptValue list = Arr("native_init");
  struct Case {
    const char* native;
    std::vector<TScriptValue> args;
  } cases[] = {{"native_add", {list}}, {"_n_insert", {list, IntValue(0)}},
               {"native_get", {list}}, {"native_set", {list, IntValue(0)}},
               {"native_size", {}},    {"native_delete", {list}},
               {"native_free", {}},    {"_n_pack", {}}};
  // With too few arguments each native answers the receiver and leaves the list untouched, so its
  // size stays 0.
  for (const Case& c : cases) EXPECT_EQ(Arr(c.native, c.args).Object, self.Object) << c.native;
  EXPECT_EQ(Arr("native_size", {list}).Float, 0.0f);
  Proc("native_free", {process});
}

TEST_F(ArrayNativesTest, ScriptsReachTheListThroughNativeCalls) {
  // this.list = native_init(); native_add(this.list, 4); return native_size(this.list)
  TRTTI* user = MakeClass("User", {"list"});
  auto* init = Native(user, "native_init", byName[&arrayNatives]["native_init"]);
  auto* add = Native(user, "native_add", byName[&arrayNatives]["native_add"]);
  auto* size = Native(user, "native_size", byName[&arrayNatives]["native_size"]);
  testing::Asm code;
  code.Op(Op_PushThis_SMemberValPtr, {0, 0}).Op(Op_PushThis).Op(Op_NativeCall, {0, H(init)});
  code.Op(Op_Subst).Op(Op_Pop);
  code.Op(Op_PushThis).Op(Op_PushThis_SMemberValPtr_Deref, {0, 0, 0}).PushInt(4);
  code.Op(Op_NativeCall, {2, H(add)}).Op(Op_Pop);
  code.Op(Op_PushThis).Op(Op_PushThis_SMemberValPtr_Deref, {0, 0, 0});
  code.Op(Op_NativeCall, {1, H(size)}).Op(Op_Ret);
  Method(user, "fill", 0, 0, code);
  TScriptValue u = Keep(NewObject(user));
  // fill adds one element, so native_size answers 1.
  EXPECT_EQ(Call(u, "fill"), "1");
  // An index error inside a process ends that process with a report.
  testing::Asm bad;
  bad.Op(Op_PushThis).Op(Op_PushThis_SMemberValPtr_Deref, {0, 0, 0}).PushInt(7);
  // Index 7 is past the list's single element.
  bad.Op(Op_NativeCall, {2, H(Native(user, "native_get", byName[&arrayNatives]["native_get"]))});
  bad.Op(Op_Ret);
  Method(user, "bad", 0, 0, bad);
  TProcess* p = Start(u, "bad");
  kelvo::Run(p, 0);
  // ErrorCode 2 marks a process ended by a run-time error. The report reaches boxes.
  EXPECT_EQ(p->ErrorCode, 2);
  ASSERT_FALSE(boxes.empty());
  // Only the first 28 characters are compared, exactly the bounds message. Whatever the report
  // appends after it is ignored.
  EXPECT_EQ(boxes.back().substr(0, 28), "List index out of bounds (7)");
  // The list lives in u's member, so the test frees it through that member.
  Arr("native_free", {Member(u, "list")});
}

}  // namespace
}  // namespace kelvo
