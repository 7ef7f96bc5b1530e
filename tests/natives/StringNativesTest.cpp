// The String natives called as the machine calls them, on a machine with a String class and
// an Array class built by hand. The snippet that wraps a split's element list into an Array is
// carried out by a stand-in evaluator with host calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "natives/NativeCall.h"
#include "natives/StringNatives.h"
#include "platform/ShiftJis.h"
#include "resources/ResourceFixture.h"
#include "vm/ElementList.h"
#include "vm/HostAccess.h"

namespace kelvo::testing {
namespace {

// Performs "$_2=new Array();$_2._setBody($_1);": a new Array whose "_x" is the list in $_1.
class ArrayWrapCaller : public TScriptCaller {
 public:
  // Keeps the tree so Eval can reach its globals and symbols, and the Array class that Eval
  // instantiates.
  ArrayWrapCaller(TResourceTree& tree, TRTTI* arrayClass) : tree_(tree), array_(arrayClass) {}
  // Every text is logged first, so tests can count snippets even when they fail. Only the exact
  // wrapping snippet succeeds (answers 0); with `fail` set or any other text it answers 2 and
  // leaves $_2 as it was.
  int Eval(const std::string& text) override {
    evals.push_back(text);
    if (fail || text != "$_2=new Array();$_2._setBody($_1);") return 2;
    TInstance* inst = array_->NewInstance();
    int32_t hint = -1;
    // The value in $_1 is copied into the new instance's "_x" member, so Pieces later reads the
    // split's list through the array.
    CopyVal(TRTTI::MemberCell(*inst, tree_.Vm().Symbols().SymbolOf("_x"), hint),
            *GlobalCell(tree_, "$_1"));
    SetObject(*GlobalCell(tree_, "$_2"), inst);
    return 0;
  }
  // Creating an object by name always answers 1 and leaves the out value untouched; in this
  // fixture only the Eval snippet builds arrays.
  int NewObject(std::string_view, std::span<const TScriptValue>, TScriptValue&) override {
    return 1;
  }
  bool CompileClass(TRTTI&, const std::string&, bool) override { return true; }

  // Texts passed to Eval, in call order; the split tests expect one per split and none when the
  // separator is rejected.
  std::vector<std::string> evals;
  // When true, Eval answers 2 without building an array or touching $_2.
  bool fail = false;

 private:
  TResourceTree& tree_;
  TRTTI* array_;
};

class StringNativesTest : public ResourceFixture {
 protected:
  StringNativesTest() {
    Load(kSmallTree);
    // Routes the natives' script evaluation to wrapCaller instead of the fixture's own caller.
    tree.SetCaller(&wrapCaller);
  }
  // Puts the fixture's caller back before wrapCaller, a member of this class, is destroyed, so the
  // tree is not left holding it.
  ~StringNativesTest() override { tree.SetCaller(&caller); }

  // Calls the native on a new string receiver and answers the value of the call.
  TScriptValue On(const std::string& text, const std::string& native,
                  const std::vector<TScriptValue>& args = {}) {
    TScriptValue receiver = Str(text);
    // The receiver is released here but the result is not; the caller owns it.
    TScriptValue result = CallNative(natives, native, receiver, args);
    Release(receiver);
    return result;
  }
  std::vector<std::string> Pieces(const TScriptValue& array) {
    std::vector<std::string> texts;
    // "_x" must hold a host element list; each element is rendered through Text.
    TElementList& list = HostCast<TElementList>(vm, Member(array, "_x"));
    for (size_t i = 0; i < list.Count(); ++i) texts.push_back(Text(list.At(i)));
    return texts;
  }

  // Members are initialised in declaration order, after the base fixture but before the
  // constructor body loads the tree; arrayClass must precede wrapCaller, which keeps the pointer.
  TRTTI* arrayClass = MakeClass("Array", {"_x"});
  ArrayWrapCaller wrapCaller{tree, arrayClass};
  TNativeBindings natives = StringNatives(tree);
};

TEST_F(StringNativesTest, BindsInTheKernelOrder) {
  // The expected names follow the kernel's binding order, not alphabetical order.
  EXPECT_EQ(BindingNames(natives),
            (std::vector<std::string>{"_free_body", "native_init", "native_strcat",
                                      "native_substring", "_n_wsubstring", "native_length",
                                      "_n_wlength", "native_charAt", "_n_split"}));
}

// native_substring counts bytes and _n_wsubstring counts characters. For example, the six bytes of
// あいう cut from 2 to 4 give い. A float start of 1.9 is truncated to 1, and a null end reads as 0,
// which is below the start and gives "".
TEST_F(StringNativesTest, CutsByBytesAndByCharacters) {
  const std::string kana =
      "\xB1"
      "a";                               // a half-width katakana byte, then a
  const std::string aiu = SJ("あいう");  // three double-byte characters
  struct Case {
    std::string text, native;
    std::vector<TScriptValue> args;
    std::string expected;
  } cases[] = {
      {"abc", "native_substring", {IntValue(1)}, "bc"},
      {"abc", "native_substring", {IntValue(1), IntValue(2)}, "b"},
      {"abc", "native_substring", {IntValue(2), IntValue(1)}, ""},
      {"abc", "native_substring", {IntValue(5)}, ""},
      {"abc", "native_substring", {IntValue(3)}, ""},
      {"abc", "native_substring", {IntValue(-1), IntValue(2)}, "abc"},  // count stays 3
      {"abc", "native_substring", {IntValue(0), IntValue(99)}, "abc"},
      {"abc", "native_substring", {FloatValue(1.9f), NullValue()}, ""},  // end 0 < start 1
      {aiu, "native_substring", {IntValue(2), IntValue(4)}, SJ("い")},
      {aiu, "_n_wsubstring", {IntValue(1)}, SJ("いう")},
      {aiu, "_n_wsubstring", {IntValue(1), IntValue(2)}, SJ("い")},
      {aiu, "_n_wsubstring", {IntValue(-3), IntValue(1)}, SJ("あ")},
      {aiu, "_n_wsubstring", {IntValue(3)}, ""},
      {kana, "_n_wsubstring", {IntValue(0), IntValue(1)}, "\xB1"},
      {kana, "_n_wsubstring", {IntValue(1)}, "a"},
      {"a" + aiu, "_n_wsubstring", {IntValue(1), IntValue(3)}, SJ("あい")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.native + " of " + c.text);
    // Each case gets its own receiver, so the check that it is unchanged cannot be disturbed by an
    // earlier case.
    TScriptValue receiver = Str(c.text);
    TScriptValue result = CallNative(natives, c.native, receiver, c.args);
    ASSERT_EQ(result.Tag, vkObject);
    // Even an empty or whole-string cut must be a fresh object, not the receiver.
    EXPECT_NE(result.Object, receiver.Object) << "a new string every time";
    EXPECT_EQ(Text(result), c.expected);
    EXPECT_EQ(Text(receiver), c.text);
    Release(result);
    Release(receiver);
  }
}

TEST_F(StringNativesTest, MeasuresBytesAndCharacters) {
  struct Case {
    std::string text;
    int32_t bytes, chars;
  } cases[] = {
      {"abc", 3, 3},
      {"", 0, 0},
      {SJ("あ"), 2, 1},
      {"\xB1"
       "a",
       2, 1},  // the kana byte takes a along
      {"a\x81", 2, 2},
      {SJ("aあb"), 4, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Text(On(c.text, "native_length")), std::to_string(c.bytes));
    EXPECT_EQ(Text(On(c.text, "_n_wlength")), std::to_string(c.chars));
  }
}

// An index inside the string answers that byte as an unsigned int ("\xB1" gives 177); an index out
// of range answers the receiver itself. A float index of 0.5 is truncated to 0, giving 'a' = 97.
TEST_F(StringNativesTest, CharAtGivesTheByteOrKeepsTheReceiver) {
  TScriptValue receiver = Str("ab\xB1");
  struct Case {
    TScriptValue index;
    std::string expected;  // "self": the call's value is the receiver
  } cases[] = {{IntValue(1), "98"},
               {IntValue(2), "177"},
               {IntValue(3), "self"},
               {IntValue(-1), "self"},
               {FloatValue(0.5f), "97"}};
  for (const Case& c : cases) {
    TScriptValue result = CallNative(natives, "native_charAt", receiver, {c.index});
    if (c.expected == "self") {
      EXPECT_EQ(result.Tag, vkObject);
      EXPECT_EQ(result.Object, receiver.Object);
    } else {
      EXPECT_EQ(result.Tag, vkInt);
      EXPECT_EQ(Text(result), c.expected);
    }
    Release(result);
  }
  // Every "self" answer was released once, so the receiver's count is back to the single reference
  // held by `receiver`.
  EXPECT_EQ(receiver.Object->RefCount, 1);
  Release(receiver);
}

TEST_F(StringNativesTest, NativesThatNeedAnArgumentLeaveTheReceiverWithoutOne) {
  for (const char* native : {"_free_body", "native_init", "native_strcat", "native_substring",
                             "_n_wsubstring", "native_charAt"}) {
    SCOPED_TRACE(native);
    TScriptValue receiver = Str("xyz");
    // Live instance and host counts are taken before the call, to show that an argument-less call
    // creates nothing.
    int64_t live = vm.LiveInstanceCount;
    size_t hosts = vm.Hosts().Live();
    TScriptValue result = CallNative(natives, native, receiver);
    EXPECT_EQ(result.Object, receiver.Object);
    EXPECT_EQ(Text(receiver), "xyz");
    EXPECT_EQ(vm.LiveInstanceCount, live);
    EXPECT_EQ(vm.Hosts().Live(), hosts);
    Release(result);
    Release(receiver);
  }
}

TEST_F(StringNativesTest, InitMakesTheReceiverAOneByteString) {
  // Only the low byte is used: 65 + 256 = 321 leaves 65, and -191 + 256 = 65, so every case yields
  // "A".
  for (int32_t code : {65, 65 + 256, -191}) {  // only the low 8 bits count
    TScriptValue receiver;
    SetObject(receiver, stringClass->NewInstance());
    TScriptValue result = CallNative(natives, "native_init", receiver, {IntValue(code)});
    EXPECT_EQ(result.Object, receiver.Object);
    EXPECT_EQ(Text(receiver), "A");
    Release(result);
    Release(receiver);
  }
}

// A non-string argument is appended as its text: -7, 1.5, and "null" for a null value.
TEST_F(StringNativesTest, StrcatMakesANewStringAndLeavesTheReceiver) {
  TScriptValue receiver = Str("ab");
  TScriptValue other = Str("cd");
  struct Case {
    TScriptValue arg;
    std::string expected;
  } cases[] = {{other, "abcd"},
               {IntValue(-7), "ab-7"},
               {FloatValue(1.5f), "ab1.5"},
               {NullValue(), "abnull"}};
  for (const Case& c : cases) {
    TScriptValue result = CallNative(natives, "native_strcat", receiver, {c.arg});
    EXPECT_NE(result.Object, receiver.Object);
    EXPECT_EQ(Text(result), c.expected);
    Release(result);
  }
  EXPECT_EQ(Text(receiver), "ab");
  Release(other);
  Release(receiver);
}

TEST_F(StringNativesTest, FreeBodyDestroysTheTextHolder) {
  TScriptValue s = Str("gone");
  TScriptValue body = Member(s, "_body");
  // The "_body" member must resolve to a live text holder before the call, so the later null shows
  // that _free_body destroyed it.
  ASSERT_NE(StringBody(vm, body), nullptr);
  Release(CallNative(natives, "_free_body", s, {body}));
  EXPECT_EQ(StringBody(vm, body), nullptr);
  EXPECT_EQ(Text(s), "");
  // A value that is no text holder is left alone.
  Release(CallNative(natives, "_free_body", s, {IntValue(3)}));
  Release(s);
}

// Splitting with a null or empty separator splits on ",", and a limit of 2 stops after the first
// cut ("a", "b,c"). With no limit, trailing empty pieces are dropped, so "a,b,," gives two pieces,
// and "" gives none.
TEST_F(StringNativesTest, SplitMakesAnArrayOfNewStrings) {
  struct Case {
    std::string text;
    std::vector<TScriptValue> args;
    std::vector<std::string> expected;
  } cases[] = {
      {"a,b,c", {}, {"a", "b", "c"}},
      {"a.b", {Str(".")}, {"a", "b"}},     // the dot is taken literally
      {"a.b", {Str("")}, {"a.b"}},         // empty separator: ","
      {"a,b", {NullValue()}, {"a", "b"}},  // null separator: ","
      {"a--b-c", {Str("--")}, {"a", "b-c"}},
      {"x1y1z", {IntValue(1)}, {"x", "y", "z"}},
      {"a,b,c", {NullValue(), IntValue(2)}, {"a", "b,c"}},
      {"a,b,,", {}, {"a", "b"}},  // no limit drops trailing empty pieces
      {SJ("あ、い"), {Str(SJ("、"))}, {SJ("あ"), SJ("い")}},
      {"", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TScriptValue receiver = Str(c.text);
    TScriptValue result = CallNative(natives, "_n_split", receiver, c.args);
    ASSERT_EQ(result.Tag, vkObject);
    EXPECT_EQ(result.Object->Class, arrayClass);
    EXPECT_EQ(Pieces(result), c.expected);
    // The array is held by the result and by $_2; each piece by its element cell only.
    EXPECT_EQ(result.Object->RefCount, 2);
    TElementList& list = HostCast<TElementList>(vm, Member(result, "_x"));
    for (size_t i = 0; i < list.Count(); ++i) EXPECT_EQ(list.At(i).Object->RefCount, 1);
    // $_1 holds the host handle of the same element list the array's "_x" refers to.
    EXPECT_EQ(GetHost(*GlobalCell(tree, "$_1")), list.HostHandle());
    EXPECT_EQ(GlobalCell(tree, "$_2")->Object, result.Object);
    Release(result);
    Release(receiver);
    for (const TScriptValue& a : c.args) Release(a);
  }
  // One snippet per split means the wrapping never ran twice for any case.
  EXPECT_EQ(wrapCaller.evals.size(), std::size(cases));
}

// The first split leaves its array in $_2. The failing second split must clear $_2 and answer
// null, rather than handing back the array still held there.
TEST_F(StringNativesTest, SplitWhoseSnippetFailsGivesNullNotAnEarlierArray) {
  TScriptValue receiver = Str("a,b");
  TScriptValue first = CallNative(natives, "_n_split", receiver);
  ASSERT_EQ(first.Tag, vkObject);
  wrapCaller.fail = true;
  TScriptValue second = CallNative(natives, "_n_split", receiver);
  EXPECT_EQ(second.Tag, vkNull);
  EXPECT_EQ(first.Object->RefCount, 1) << "$_2 let the earlier array go";
  Release(first);
  Release(receiver);
}

// The separator is used as a pattern with only its first "(" escaped. The second "(" is left
// unbalanced, so the pattern error propagates before any snippet is evaluated.
TEST_F(StringNativesTest, SplitWithABadSeparatorRaisesThePatternError) {
  TScriptValue receiver = Str("a((b");
  TScriptValue sep = Str("((");  // only the first parenthesis is escaped
  EXPECT_THROW(CallNative(natives, "_n_split", receiver, {sep}), EBRegExpError);
  EXPECT_TRUE(wrapCaller.evals.empty());
  Release(sep);
  Release(receiver);
}

}  // namespace
}  // namespace kelvo::testing
