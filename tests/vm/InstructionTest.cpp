// The instructions on hand-assembled code: values, counting, jumps, member and local access,
// compound assignment, for … in, and the errors instructions raise.
#include <gtest/gtest.h>

#include <cstring>

#include "code/CodeListing.h"
#include "platform/ShiftJis.h"
#include "vm/InterpFixture.h"
#include "vm/MachineListingNames.h"

namespace kelvo {
namespace {

using testing::Asm;
using testing::InterpFixture;

// Fixture classes: T holds members m0 and m1, and U is made from T with no members of its own, so
// a U object still has m1 (the self reference in CountsBalanceOverEveryKindOfAccess relies on
// this). The fixture only creates the classes; each test adds the methods it runs.
class InstructionTest : public InterpFixture {
 protected:
  InstructionTest() {
    cls = MakeClass("T", {"m0", "m1"});
    sub = MakeClass("U", {}, cls);
  }
  TRTTI* cls;
  TRTTI* sub;
};

// Each case's body leaves exactly one value on the stack. The loop appends the Ret, and `tag` and
// `text` are checked against the returned cell.
struct ValueCase {
  const char* name;
  int locals;
  std::function<void(Asm&)> body;  // leaves the value on top; Ret follows
  uint8_t tag;
  const char* text;
};

TEST_F(InstructionTest, ValuesOfExpressions) {
  // Class handles serve as operands of Is. The global is registered as a cell so that a Push with
  // tag vkRef can address it by handle.
  const uint32_t T = H(cls), U = H(sub);
  const uint32_t m1 = Sym("m1");
  TScriptValue global = IntValue(11);
  const uint32_t globalHandle = vm.Cells().HandleOf(&global);

  // Worked values: INT32_MAX + 1 wraps to -2147483648 and stays an integer. 7 / 2 gives the float
  // 3.5, but 8 / 2 stays the integer 4. A comparison leaves a float, so (1 < 2) + 1 is the float
  // 2.
  const std::vector<ValueCase> cases = {
      {"push", 0, [](Asm& a) { a.PushInt(7); }, vkInt, "7"},
      {"add wraps", 0, [](Asm& a) { a.PushInt(INT32_MAX).PushInt(1).Op(Op_Add); }, vkInt,
       "-2147483648"},
      {"int plus float", 0, [](Asm& a) { a.PushInt(1).PushFloat(0.5f).Op(Op_Add); }, vkFloat,
       "1.5"},
      {"sub", 0, [](Asm& a) { a.PushInt(7).PushInt(10).Op(Op_Sub); }, vkInt, "-3"},
      {"mul", 0, [](Asm& a) { a.PushInt(6).PushInt(7).Op(Op_Mul); }, vkInt, "42"},
      {"inexact div", 0, [](Asm& a) { a.PushInt(7).PushInt(2).Op(Op_Div); }, vkFloat, "3.5"},
      {"exact div", 0, [](Asm& a) { a.PushInt(8).PushInt(2).Op(Op_Div); }, vkInt, "4"},
      {"mod", 0, [](Asm& a) { a.PushInt(7).PushInt(3).Op(Op_Mod); }, vkInt, "1"},
      {"comparison leaves a float", 0,
       [](Asm& a) { a.PushInt(1).PushInt(2).Op(Op_LT).PushInt(1).Op(Op_Add); }, vkFloat, "2"},
      {"GT equal", 0, [](Asm& a) { a.PushInt(2).PushInt(2).Op(Op_GT); }, vkFloat, "0"},
      {"GTE equal", 0, [](Asm& a) { a.PushInt(2).PushInt(2).Op(Op_GTE); }, vkFloat, "1"},
      {"LTE greater", 0, [](Asm& a) { a.PushInt(3).PushInt(2).Op(Op_LTE); }, vkFloat, "0"},
      {"EQ", 0, [](Asm& a) { a.PushInt(2).PushFloat(2).Op(Op_EQ); }, vkFloat, "1"},
      {"NEQ", 0, [](Asm& a) { a.PushInt(2).PushInt(2).Op(Op_NEQ); }, vkFloat, "0"},
      {"EQ of equal strings", 0, [](Asm& a) { a.PushString("ab").PushString("ab").Op(Op_EQ); },
       vkFloat, "1"},
      {"not of 0", 0, [](Asm& a) { a.PushInt(0).Op(Op_Not); }, vkInt, "1"},
      {"not of 5", 0, [](Asm& a) { a.PushInt(5).Op(Op_Not); }, vkInt, "0"},
      {"neg", 0, [](Asm& a) { a.PushInt(5).Op(Op_Neg); }, vkInt, "-5"},
      {"and/or are no-ops", 0, [](Asm& a) { a.PushInt(3).Op(Op_And).Op(Op_Or); }, vkInt, "3"},
      {"0 && b keeps 0", 0,
       [](Asm& a) { a.PushInt(0).JumpTo(Op_Jump_And, "e").PushInt(9).Mark("e"); }, vkInt, "0"},
      {"5 && b gives b", 0,
       [](Asm& a) { a.PushInt(5).JumpTo(Op_Jump_And, "e").PushInt(9).Mark("e"); }, vkInt, "9"},
      {"0 || b gives b", 0,
       [](Asm& a) { a.PushInt(0).JumpTo(Op_Jump_Or, "e").PushInt(9).Mark("e"); }, vkInt, "9"},
      {"5 || b keeps 5", 0,
       [](Asm& a) { a.PushInt(5).JumpTo(Op_Jump_Or, "e").PushInt(9).Mark("e"); }, vkInt, "5"},
      {"jump zero takes the else branch", 0,
       [](Asm& a) {
         // JumpZero pops the 0 and goes to "else", which pushes 2. The then branch pushes 1 and
         // jumps past "else" to "e", so exactly one value is left either way.
         a.PushInt(0).JumpTo(Op_JumpZero, "else").PushInt(1).JumpTo(Op_Jump, "e");
         a.Mark("else").PushInt(2).Mark("e");
       },
       vkInt, "2"},
      {"string plus int", 0, [](Asm& a) { a.PushString("ab").PushInt(1).Op(Op_Add); }, vkObject,
       "ab1"},
      {"local store and load", 1,
       [](Asm& a) {
         // Subst leaves the stored value on the stack, so the Pop is needed to keep only the
         // load's value for the Ret.
         a.Op(Op_LocalValPtr, {0}).PushInt(4).Op(Op_Subst).Op(Op_Pop);
         a.Op(Op_LocalValPtr_Deref, {0, 0});
       },
       vkInt, "4"},
      {"null += 1", 1,
       [](Asm& a) { a.Op(Op_LocalValPtr, {0}).PushInt(1).Op(Op_AddSubst).Op(Op_Deref); }, vkInt,
       "1"},
      {"null -= 1 stores 1", 1,
       [](Asm& a) { a.Op(Op_LocalValPtr, {0}).PushInt(1).Op(Op_SubSubst).Op(Op_Deref); }, vkInt,
       "1"},
      {"int += 0.5 becomes float", 1,
       [](Asm& a) {
         // The first store makes l0 the integer 1, and the following += 0.5 turns it into the
         // float 1.5.
         a.Op(Op_LocalValPtr, {0}).PushInt(1).Op(Op_Subst).Op(Op_Pop);
         a.Op(Op_LocalValPtr, {0}).PushFloat(0.5f).Op(Op_AddSubst).Op(Op_Deref);
       },
       vkFloat, "1.5"},
      {"int -= int", 1,
       [](Asm& a) {
         // 1 -= 3 gives -2, which stays an integer because both operands are integers.
         a.Op(Op_LocalValPtr, {0}).PushInt(1).Op(Op_Subst).Op(Op_Pop);
         a.Op(Op_LocalValPtr, {0}).PushInt(3).Op(Op_SubSubst).Op(Op_Deref);
       },
       vkInt, "-2"},
      {"member by slot and by name", 0,
       [=](Asm& a) {
         // The store goes through slot 1 and the read goes through the symbol of "m1", so the
         // result 3 shows that both reach the same member.
         a.Op(Op_PushThis_SMemberValPtr, {0, 1}).PushInt(3).Op(Op_Subst).Op(Op_Pop);
         a.Op(Op_PushThis).Op(Op_DMemberValPtr_Deref, {m1, 0, 0});
       },
       vkInt, "3"},
      {"member pointer by name", 0,
       [=](Asm& a) {
         // The reverse of the previous case: the store goes by name and the read by slot 1 through
         // SMemberValPtr and Deref.
         a.Op(Op_PushThis).Op(Op_DMemberValPtr, {m1, 0}).PushInt(5).Op(Op_Subst).Op(Op_Pop);
         a.Op(Op_PushThis).Op(Op_SMemberValPtr, {1}).Op(Op_Deref);
       },
       vkInt, "5"},
      {"is own class", 0, [=](Asm& a) { a.Op(Op_PushThis).Op(Op_Is, {T}); }, vkInt, "1"},
      {"is subclass", 0, [=](Asm& a) { a.Op(Op_PushThis).Op(Op_Is, {U}); }, vkInt, "0"},
      {"is of a number", 0, [=](Asm& a) { a.PushInt(1).Op(Op_Is, {T}); }, vkInt, "0"},
      {"push deref of a registered cell", 0,
       [=](Asm& a) {
         // The operands are the tag vkRef, the cell handle and a trailing 0. The instruction reads
         // the registered global's 11 straight onto the stack.
         a.Op(Op_Push_Deref, {vkRef, globalHandle, 0});
       },
       vkInt, "11"},
      {"push of a pointer, deref", 0,
       [=](Asm& a) {
         a.Op(Op_Push, {vkRef, globalHandle}).Op(Op_Deref);
       },
       vkInt, "11"},
  };
  // Each case gets its own method named after the case, run on a fresh object.
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.name);
    Asm code;
    c.body(code);
    code.Op(Op_Ret);
    Method(cls, c.name, 0, c.locals, code);
    TScriptValue obj = NewObject(cls);
    TProcess* p = Start(obj, c.name);
    // A slice of 0 must run the method to its end in one call, since Halted is asserted right
    // after it.
    kelvo::Run(p, 0);
    ASSERT_TRUE(p->Halted);
    ASSERT_EQ(p->ErrorCode, 0);
    ASSERT_NE(p->ResultCell, nullptr);
    EXPECT_EQ(p->ResultCell->Tag, c.tag);
    EXPECT_EQ(Text(*p->ResultCell), c.text);
  }
  // No case may raise a report.
  EXPECT_TRUE(boxes.empty());
  // The global lives on this test's stack, so its registration is removed before the test returns.
  vm.Cells().Unregister(&global);
}

TEST_F(InstructionTest, ChainedAssignmentCountsEachHolder) {
  // m0 = m1 = x, with x held by a local: the object ends held by the local and both members.
  TScriptValue x = NewObject(sub);
  Asm code;
  // The pointers to m0 and then m1 are pushed first. The inner Subst stores the argument into m1
  // and leaves it on the stack, and the outer Subst stores that value into m0.
  code.Op(Op_PushThis_SMemberValPtr, {0, 0}).Op(Op_PushThis_SMemberValPtr, {0, 1});
  code.Op(Op_ArgValPtr_Deref, {0, 0}).Op(Op_Subst).Op(Op_Subst).Op(Op_Pop);
  code.PushInt(0).Op(Op_Ret);
  Method(cls, "assign", 1, 0, code);
  // A caller passing x as argument 0.
  Asm caller;
  // The caller passes x by reading its registered cell, then calls "assign" by symbol with one
  // argument.
  caller.Op(Op_PushThis).Op(Op_Push_Deref, {vkRef, vm.Cells().HandleOf(&x), 0});
  caller.Op(Op_DCall, {1, Sym("assign"), 0}).Op(Op_Ret);
  Method(cls, "caller", 0, 0, caller);
  TScriptValue obj = NewObject(cls);
  EXPECT_EQ(Call(obj, "caller"), "0");
  // The count is 1 for x, plus 1 each for m0 and m1. The argument's copy must have been given back
  // when "assign" returned.
  EXPECT_EQ(x.Object->RefCount, 3);  // x itself, m0, m1
  EXPECT_EQ(Member(obj, "m0").Object, x.Object);
  EXPECT_EQ(Member(obj, "m1").Object, x.Object);
  vm.Cells().Unregister(&x);
}

TEST_F(InstructionTest, CountsBalanceOverEveryKindOfAccess) {
  // Every read that copies an object and every pop releases it: after the method returns, the
  // object held by m0 has only the member's reference and the argument's is given back.
  TScriptValue x = NewObject(sub);
  // x's own m1 holds x, so x starts with a count of 2.
  SetObject(Member(x, "m1"), x.Object);  // a self reference: count 2
  Asm code;
  // m0 is set to the argument. Each following line reads m0 in another way and drops the copy.
  code.Op(Op_PushThis_SMemberValPtr, {0, 0}).Op(Op_ArgValPtr_Deref, {0, 0}).Op(Op_Subst).Op(Op_Pop);
  code.Op(Op_PushThis_SMemberValPtr_Deref, {0, 0, 0}).Op(Op_Pop);
  code.Op(Op_PushThis).Op(Op_DMemberValPtr_Deref, {Sym("m0"), 0, 0}).Op(Op_Pop);
  // This reads m1 by name from the object held in m0. That object is x itself, so another copy of
  // x is made and then popped.
  code.Op(Op_PushThis_SMemberValPtr_Deref, {0, 0, 0}).Op(Op_DMemberValPtr_Deref, {Sym("m1"), 0, 0});
  code.Op(Op_Pop);
  code.Op(Op_ArgValPtr, {0}).Op(Op_Deref).Op(Op_Pop);
  // EQ, Not, Is and JumpZero each consume an object operand, and each must release its copy.
  code.Op(Op_PushThis_SMemberValPtr_Deref, {0, 0, 0}).PushInt(1).Op(Op_EQ).Op(Op_Pop);
  code.Op(Op_PushThis_SMemberValPtr_Deref, {0, 0, 0}).Op(Op_Not).Op(Op_Pop);
  code.Op(Op_PushThis_SMemberValPtr_Deref, {0, 0, 0}).Op(Op_Is, {H(sub)}).Op(Op_Pop);
  code.Op(Op_PushThis_SMemberValPtr_Deref, {0, 0, 0}).JumpTo(Op_JumpZero, "z").Mark("z");
  code.Op(Op_PushThis_SMemberValPtr_Deref, {0, 0, 0}).Op(Op_Ret);
  Method(cls, "touch", 1, 0, code);
  Asm caller;
  caller.Op(Op_PushThis).Op(Op_Push_Deref, {vkRef, vm.Cells().HandleOf(&x), 0});
  // The returned copy of m0 is popped by the caller. Any copy not released would push the count
  // past 3.
  caller.Op(Op_DCall, {1, Sym("touch"), 0}).Op(Op_Pop).PushInt(0).Op(Op_Ret);
  Method(cls, "caller", 0, 0, caller);
  TScriptValue obj = NewObject(cls);
  EXPECT_EQ(Call(obj, "caller"), "0");
  EXPECT_EQ(x.Object->RefCount, 3);  // x, its own m1, obj's m0
  vm.Cells().Unregister(&x);
}

TEST_F(InstructionTest, ArgumentsAndMissingArguments) {
  // Reading the third of two arguments gives null; writing it changes nothing visible.
  Asm callee;
  // "f" declares 3 parameters but the caller passes 2. If the store to argument 2 had stuck,
  // Jump_Or would keep 5 and the result would be "5". Reading null instead falls through to 10 - 3
  // = 7.
  callee.Op(Op_ArgValPtr, {2}).PushInt(5).Op(Op_Subst).Op(Op_Pop);
  callee.Op(Op_ArgValPtr_Deref, {2, 0}).JumpTo(Op_Jump_Or, "e");
  callee.Op(Op_ArgValPtr_Deref, {0, 0}).Op(Op_ArgValPtr_Deref, {1, 0}).Op(Op_Sub).Mark("e");
  callee.Op(Op_Ret);
  Method(cls, "f", 3, 0, callee);
  Asm caller;
  caller.Op(Op_PushThis).PushInt(10).PushInt(3).Op(Op_DCall, {2, Sym("f"), 0}).Op(Op_Ret);
  Method(cls, "g", 0, 0, caller);
  TScriptValue obj = NewObject(cls);
  EXPECT_EQ(Call(obj, "g"), "7");
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : SjisToUtf8(boxes[0]));
}

TEST_F(InstructionTest, ForInVisitsElementsAddedByTheBody) {
  // for (e in arr) { sum += e; if (e == 1) arr.add(5); }
  TScriptValue arr = NewArray({IntValue(1), IntValue(2)});
  Asm code;
  code.Op(Op_LocalValPtr, {0}).Op(Op_ArgValPtr_Deref, {0, 0}).Op(Op_InitForIn);
  // DoForIn moves the next element into l0, or jumps to "end" once no elements are left.
  code.Mark("loop").JumpTo(Op_DoForIn, "end");
  code.Op(Op_LocalValPtr, {1}).Op(Op_LocalValPtr_Deref, {0, 0}).Op(Op_AddSubst).Op(Op_Pop);
  // Only an element equal to 1 goes on to the add. Every other element loops back.
  code.Op(Op_LocalValPtr_Deref, {0, 0}).PushInt(1).Op(Op_EQ).JumpTo(Op_JumpZero, "loop");
  code.Op(Op_ArgValPtr_Deref, {0, 0}).Op(Op_ArgValPtr_Deref, {0, 0});
  code.Op(Op_DMemberValPtr_Deref, {Sym("_x"), 0, 0}).PushInt(5);
  // The native arrayAdd is called with two arguments and its result is popped, so 5 is appended to
  // the array during the loop.
  code.Op(Op_NativeCall, {2, H(arrayAdd)}).Op(Op_Pop).JumpTo(Op_Jump, "loop");
  code.Mark("end").Op(Op_ClearForIn).Op(Op_LocalValPtr_Deref, {1, 0}).Op(Op_Ret);
  Method(cls, "sum", 1, 2, code);
  Asm caller;
  caller.Op(Op_PushThis).Op(Op_Push_Deref, {vkRef, vm.Cells().HandleOf(&arr), 0});
  caller.Op(Op_DCall, {1, Sym("sum"), 0}).Op(Op_Ret);
  Method(cls, "run", 0, 0, caller);
  TScriptValue obj = NewObject(cls);
  // The sum is 1 + 2 + 5 = 8, which shows the loop also visited the element appended during the
  // walk.
  EXPECT_EQ(Call(obj, "run"), "8");
  EXPECT_EQ(ListOf(arr).Count(), 3u);
  EXPECT_EQ(arr.Object->RefCount, 1);  // the loop's hold on the array was given back
  EXPECT_TRUE(boxes.empty());
  vm.Cells().Unregister(&arr);
}

TEST_F(InstructionTest, InvalidOpcodeMetAnywayEndsTheProcess) {
  // The check refuses such a block; one whose check was skipped must still not hold its
  // process at the invalid opcode for ever.
  Asm code;
  code.PushInt(1).Op(Op_Pop).Word(99).Op(Op_Halt);
  Main(cls, code);
  // Marking the block Sound skips the check, so execution reaches the word 99.
  cls->MainCode->CheckState = TCodeBlock::TCheckState::Sound;
  TScriptValue obj = NewObject(cls);
  TProcess* p = Start(obj);
  // Fifty instructions are enough to reach the bad word. The process must halt with error code 2
  // instead of using up its slice there.
  kelvo::Run(p, 50);
  EXPECT_TRUE(p->Halted);
  EXPECT_EQ(p->ErrorCode, 2);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(SjisToUtf8(boxes[0]).rfind("異常な命令が入っています", 0), 0u) << SjisToUtf8(boxes[0]);
}

struct ErrorCase {
  const char* name;
  std::function<void(Asm&)> body;  // main code of the test class; Halt follows
  const char* message;             // UTF-8; the report starts with it
};

// Each case runs as the main code of T, followed by Halt. The run must end only that process: it
// halts with code 2, releases its stack, gives back the copies of the object it held, and shows
// one report naming T.main.
TEST_F(InstructionTest, RunTimeErrorsEndOnlyTheirProcess) {
  // The native exists only so that the call of "nat" by name finds a native and refuses it.
  TNativeFunction* native = Native(cls, "nat", [](TScriptValue&, int32_t) {});
  // A script error thrown by a native is reported with its own message.
  TNativeFunction* failing = Native(
      cls, "fails", [](TScriptValue&, int32_t) { throw EScriptError(SJ("ネイティブの失敗")); });
  // A std::bad_alloc thrown by a native is reported as "Out of memory".
  TNativeFunction* exhausted =
      Native(cls, "exhausted", [](TScriptValue&, int32_t) { throw std::bad_alloc(); });
  (void)native;
  const std::vector<ErrorCase> cases = {
      {"call on an integer",
       [&](Asm& a) {
         a.PushInt(3).Op(Op_DCall, {0, Sym("f"), 0});
       },
       "3はオブジェクトではないため、メソッドfを呼び出せません"},
      {"no such method",
       [&](Asm& a) {
         a.Op(Op_PushThis).Op(Op_DCall, {0, Sym("nothing"), 0});
       },
       "メソッドnothingは定義されていません"},
      {"native called by name",
       [&](Asm& a) {
         a.Op(Op_PushThis).Op(Op_DCall, {0, Sym("nat"), 0});
       },
       "Native関数natは呼び出せません"},
      {"member of a number",
       [&](Asm& a) {
         a.PushInt(4).Op(Op_DMemberValPtr, {Sym("m0"), 0});
       },
       "4はオブジェクトではないため、メンバ変数m0を参照できません"},
      {"member of null",
       [&](Asm& a) {
         a.PushNull().Op(Op_DMemberValPtr_Deref, {Sym("m0"), 0, 0});
       },
       "nullはオブジェクトではないため、メンバ変数m0を参照できません"},
      {"undefined member",
       [&](Asm& a) {
         a.Op(Op_PushThis).Op(Op_DMemberValPtr_Deref, {Sym("zz"), 0, 0});
       },
       "変数zzは定義されていません"},
      {"for in over a number",
       [&](Asm& a) {
         a.Op(Op_PushThis_SMemberValPtr, {0, 0}).PushInt(5).Op(Op_InitForIn);
       },
       "inの後ろの値が配列でありません"},
      {"method index outside the table",
       [&](Asm& a) {
         a.Op(Op_PushThis).Op(Op_SCall, {0, 77});
       },
       "List index out of bounds (77)"},
      {"zero divisor", [&](Asm& a) { a.PushInt(1).PushInt(0).Op(Op_Div); }, "Division by zero"},
      {"native that raises",
       [&](Asm& a) {
         a.Op(Op_PushThis).PushInt(1).Op(Op_NativeCall, {1, H(failing)});
       },
       "ネイティブの失敗"},
      {"allocation that fails",
       [&](Asm& a) {
         a.Op(Op_PushThis).Op(Op_NativeCall, {0, H(exhausted)});
       },
       "Out of memory"},
      {"pop of an empty stack", [&](Asm& a) { a.Op(Op_Pop); }, "異常な命令が入っています"},
      {"stale class operand", [&](Asm& a) { a.Op(Op_PushThis).Op(Op_Is, {12345}); },
       "異常な命令が入っています"},
      {"local beyond the frame", [&](Asm& a) { a.Op(Op_LocalValPtr, {0}); },
       "List index out of bounds (0)"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.clear();
    Asm code;
    c.body(code);
    code.Op(Op_Halt);
    Main(cls, code);
    TScriptValue obj = NewObject(cls);
    TProcess* p = Start(obj);
    kelvo::Run(p, 0);
    EXPECT_EQ(p->ErrorCode, 2);
    EXPECT_TRUE(p->Halted);
    EXPECT_TRUE(p->StackReleased);
    // A count of 1 means the stack's copies of the object, such as the one pushed by PushThis,
    // were given back when the process ended.
    EXPECT_EQ(obj.Object->RefCount, 1);  // the stack's references were given back
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(SjisToUtf8(boxes[0]).rfind(c.message, 0), 0u) << SjisToUtf8(boxes[0]);
    EXPECT_NE(boxes[0].find("  at T.main"), std::string::npos);
    // Later runs do nothing.
    kelvo::Run(p, 0);
    EXPECT_EQ(boxes.size(), 1u);
  }
}

TEST_F(InstructionTest, MalformedBlocksAreRefusedBeforeRunning) {
  // A Jump takes 8 bytes and a Push 12. In the second block the Push starts at 8, so 12 falls on
  // its operand and 9 falls between the bytes of a word. In "jump past an invalid opcode", the
  // jump at 0 skips the word 77 at 8, yet the block is still refused.
  const std::vector<std::pair<const char*, std::function<void(Asm&)>>> blocks = {
      {"jump outside", [](Asm& a) { a.Op(Op_Jump, {400}).Op(Op_Halt); }},
      {"jump into an operand", [](Asm& a) { a.Op(Op_Jump, {12}).PushInt(1).Op(Op_Halt); }},
      {"jump between the bytes of a word",
       [](Asm& a) { a.Op(Op_Jump, {9}).PushInt(1).Op(Op_Halt); }},
      {"falls off the end", [](Asm& a) { a.PushInt(1); }},
      {"truncated instruction", [](Asm& a) { a.Op(Op_Halt).Word(Op_Push).Word(1); }},
      {"jump past an invalid opcode", [](Asm& a) { a.Op(Op_Jump, {12}).Word(77).Op(Op_Halt); }},
      {"invalid opcode in the way", [](Asm& a) { a.PushInt(1).Op(Op_Pop).Word(99).Op(Op_Halt); }},
      {"invalid opcode never reached", [](Asm& a) { a.Op(Op_Halt).Word(0xFFFFFFFFu).Op(Op_Halt); }},
      {"invalid opcode as the last word", [](Asm& a) { a.PushInt(1).Op(Op_Pop).Word(49); }},
      {"empty", [](Asm&) {}},
  };
  TScriptValue obj = NewObject(cls);
  for (auto& [name, build] : blocks) {
    SCOPED_TRACE(name);
    Asm code;
    build(code);
    Main(cls, code);
    // The block is refused when the process is created, before any instruction runs.
    EXPECT_EQ(SjisToUtf8(testing::ErrorOf([&] { CreateProcess(vm, obj.Object); })),
              "異常な命令が入っています");
  }
}

TEST_F(InstructionTest, ListingShowsMachineNames) {
  TNativeFunction* nat = Native(cls, "nat", [](TScriptValue&, int32_t) {});
  Asm empty;
  empty.Op(Op_Ret);
  TNormalFunction* f = Method(cls, "meth", 0, 0, empty);
  TScriptValue global = IntValue(11);
  const uint32_t cell = vm.Cells().HandleOf(&global);
  Asm code;
  code.Op(Op_Push, {vkRef, cell}).Op(Op_DCall, {2, Sym("draw"), 0});
  // Function and class operands are given by handle, so the listing must resolve them through the
  // machine's names.
  code.Op(Op_SuperCall, {1, H(f)}).Op(Op_NativeCall, {0, H(nat)});
  code.Op(Op_Constructor, {0, H(cls)}).Op(Op_Is, {H(sub)}).Op(Op_Point, {H(cls), 42, 0});
  code.Op(Op_Is, {999}).Op(Op_Halt);
  std::vector<std::string> lines;
  TMachineListingNames names(vm);
  ListCode(code.bytes.data(), code.bytes.size(), names, lines);
  // A class operand is listed as its name, "@", and its handle.
  const std::string t = "T@" + std::to_string(H(cls)), u = "U@" + std::to_string(H(sub));
  // The offsets follow the instruction sizes: Push, SuperCall, NativeCall and Constructor take 12
  // bytes, DCall and Point take 16, and Is takes 8. The handle 999 names no class and is listed as
  // "?".
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "00000000:Push [11]", "0000000C:DCall 2,draw", "0000001C:SuperCall 1,meth",
                       "00000028:NativeCall 0,nat", "00000034:Constructor 0," + t,
                       "00000040:Is " + u, "00000048:Point T/42", "00000058:Is ?"}));
  vm.Cells().Unregister(&global);
}

}  // namespace
}  // namespace kelvo
