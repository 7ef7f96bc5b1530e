// Fused execution forms on hand-assembled code: jumps that land inside a sequence a fused form
// stands for, run-time errors met inside one (same message, same position as the instruction
// that raises it), and a block whose code changes after it ran.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ShiftJis.h"
#include "vm/ExecForm.h"
#include "vm/InterpFixture.h"

namespace kelvo {
namespace {

using testing::Asm;
using testing::InterpFixture;

class FusedFormTest : public InterpFixture {
 protected:
  FusedFormTest() { cls = MakeClass("F", {"m0", "m1"}); }

  struct TEnd {
    std::string result;
    int64_t used = 0;
    int64_t offset = -1;  // IP offset in the method's code when it ended with an error
    std::string box;
    bool operator==(const TEnd&) const = default;
  };

  // Runs the method to its end in slices of `slice` instructions.
  TEnd RunInSlices(const TScriptValue& obj, const std::string& method, TNormalFunction* f,
                   int32_t slice) {
    boxes.clear();
    TProcess* p = Start(obj, method);
    TEnd end;
    while (!p->Halted) {
      kelvo::Run(p, slice);
      end.used += p->Used;
    }
    if (p->ResultCell) end.result = Text(*p->ResultCell);
    if (p->ErrorCode) end.offset = p->IP - f->Code->Code.data();
    if (!boxes.empty()) end.box = SjisToUtf8(boxes[0]);
    return end;
  }

  // The form the translator chose for the instruction at `offset`.
  std::string FormAt(const TNormalFunction* f, int64_t offset) {
    const TExecFormPtr form = BuildExecForm(*f->Code, nullptr, &vm.Hosts());
    for (const TExecEntry& e : form->Entries)
      if (e.Offset == offset) return ExecFormName(e.Form);
    return "(none)";
  }

  TRTTI* cls;
};

struct JumpCase {
  const char* name;
  int locals;
  std::function<void(Asm&)> body;
  int64_t fusedAt;   // offset of the fused form the jump skips into
  const char* form;  // the form there
  const char* result;
};

TEST_F(FusedFormTest, JumpsIntoAFusedSequenceRunFromTheirTarget) {
  const std::vector<JumpCase> cases = {
      {"into a step after its pointer", 1,
       [](Asm& a) {
         a.Op(Op_LocalValPtr, {0}).PushInt(1).Op(Op_Subst).Op(Op_Pop);  // l0 = 1
         a.Op(Op_LocalValPtr, {0}).JumpTo(Op_Jump, "mid");
         a.Op(Op_LocalValPtr, {0});  // 44
         a.Mark("mid").PushInt(5).Op(Op_AddSubst).Op(Op_Pop);
         a.Op(Op_LocalValPtr_Deref, {0, 0}).Op(Op_Ret);
       },
       44, "StepK_L", "6"},
      {"into a test after its first operand", 1,
       [](Asm& a) {
         a.Op(Op_LocalValPtr, {0}).PushInt(3).Op(Op_Subst).Op(Op_Pop);  // l0 = 3
         a.Op(Op_LocalValPtr_Deref, {0, 0}).JumpTo(Op_Jump, "mid");
         a.Op(Op_LocalValPtr_Deref, {0, 0});  // 48
         a.Mark("mid").PushInt(5).Op(Op_LT).JumpTo(Op_JumpZero, "no");
         a.PushInt(1).Op(Op_Ret);
         a.Mark("no").PushInt(2).Op(Op_Ret);
       },
       48, "TestVV_LK", "1"},
      {"past a loop step straight to its jump", 2,
       [](Asm& a) {
         a.Op(Op_LocalValPtr, {0}).PushInt(0).Op(Op_Subst).Op(Op_Pop);  // l0 = 0
         a.Op(Op_LocalValPtr, {1}).PushInt(0).Op(Op_Subst).Op(Op_Pop);  // l1 = 0
         a.JumpTo(Op_Jump, "tail");
         a.Mark("step").Op(Op_LocalValPtr, {0}).PushInt(1).Op(Op_AddSubst).Op(Op_Pop);  // 64
         a.Mark("tail").JumpTo(Op_Jump, "test");
         a.Mark("test").Op(Op_LocalValPtr_Deref, {0, 0}).PushInt(3).Op(Op_LT);
         a.JumpTo(Op_JumpZero, "end");
         a.Op(Op_LocalValPtr, {1}).PushInt(10).Op(Op_AddSubst).Op(Op_Pop);
         a.JumpTo(Op_Jump, "step");
         a.Mark("end").Op(Op_LocalValPtr_Deref, {1, 0}).Op(Op_Ret);
       },
       64, "Loop_K", "30"},
      {"onto the operator of two loads", 1,
       [](Asm& a) {
         a.PushInt(2).PushInt(3).JumpTo(Op_Jump, "mid");
         a.Op(Op_LocalValPtr_Deref, {0, 0}).Op(Op_LocalValPtr_Deref, {0, 0});  // 32
         a.Mark("mid").Op(Op_Add).Op(Op_Ret);
       },
       32, "AddVV_LL", "5"},
      {"onto the Ret of a return", 1,
       [](Asm& a) {
         a.PushInt(7).JumpTo(Op_Jump, "mid");
         a.Op(Op_LocalValPtr_Deref, {0, 0});  // 20
         a.Mark("mid").Op(Op_Ret);
       },
       20, "RetV_L", "7"},
  };
  for (const JumpCase& c : cases) {
    SCOPED_TRACE(c.name);
    Asm code;
    c.body(code);
    TNormalFunction* f = Method(cls, c.name, 0, c.locals, code);
    EXPECT_EQ(FormAt(f, c.fusedAt), c.form);
    TScriptValue obj = NewObject(cls);
    const TEnd whole = RunInSlices(obj, c.name, f, 0);
    EXPECT_EQ(whole.result, c.result);
    EXPECT_EQ(whole.box, "");
    for (int32_t slice : {1, 2, 3}) EXPECT_EQ(RunInSlices(obj, c.name, f, slice), whole) << slice;
  }
}

struct ErrorCase {
  const char* name;
  int locals;
  std::function<void(Asm&)> body;
  int64_t fusedAt;
  const char* form;
  int64_t failsAt;      // offset of the instruction that raises the error
  const char* message;  // start of the report
};

TEST_F(FusedFormTest, ErrorsInsideAFusedFormComeFromTheFailingInstruction) {
  TNativeFunction* nat = Native(cls, "nat", [](TScriptValue&, int32_t) {});
  const uint32_t natIndex = static_cast<uint32_t>(cls->MethodIndexOf(nat));
  // A native that leaves its argument's count spent: the release after it raises.
  TNativeFunction* spend = Native(cls, "spend", [](TScriptValue& r, int32_t n) {
    if (n >= 1) ArgAt(r, 1).Object->RefCount = 0;
  });
  const uint32_t spendHandle = H(spend);
  // m1 holds an object whose count no cell accounts for (0): releasing it takes the count
  // below 0, an error the fused forms must leave to the instruction that meets it.
  TScriptValue stray = NewObject(cls);
  auto strayInM1 = [&](const TScriptValue& obj) {
    Member(obj, "m1") = UncountedObjectValue(stray.Object);
    stray.Object->RefCount = 0;
  };
  const std::vector<ErrorCase> cases = {
      {"second operand beyond the locals", 1,
       [](Asm& a) {
         a.Op(Op_LocalValPtr_Deref, {0, 0}).Op(Op_LocalValPtr_Deref, {3, 0}).Op(Op_Add).Op(Op_Ret);
       },
       0, "AddVV_LL", 12, "List index out of bounds (3)"},
      {"assignment to a local beyond the frame", 1,
       [](Asm& a) {
         a.Op(Op_LocalValPtr, {2}).PushInt(1).Op(Op_Subst).Op(Op_Pop).PushInt(0).Op(Op_Ret);
       },
       0, "Assign_LK", 0, "List index out of bounds (2)"},
      {"test of a member beyond the record", 0,
       [](Asm& a) {
         a.Op(Op_PushThis_SMemberValPtr_Deref, {0, 9, 0})
             .PushInt(1)
             .Op(Op_LT)
             .JumpTo(Op_JumpZero, "x");
         a.Mark("x").PushInt(0).Op(Op_Ret);
       },
       0, "TestVV_MK", 0, "List index out of bounds (9)"},
      // Only an integer constant that divides every integer is fused with its division.
      {"division by a zero constant", 1,
       [](Asm& a) { a.PushInt(7).PushInt(0).Op(Op_Div).Op(Op_Ret); }, 12, "PushConst", 24,
       "Division by zero"},
      {"remainder by a zero constant", 0,
       [](Asm& a) { a.PushInt(7).PushInt(0).Op(Op_Mod).Op(Op_Ret); }, 12, "PushConst", 24,
       "Division by zero"},
      {"least integer divided by -1", 0,
       [](Asm& a) { a.PushInt(INT32_MIN).PushInt(-1).Op(Op_Div).Op(Op_Ret); }, 12, "PushConst", 24,
       "Integer overflow"},
      {"remainder of the least integer by -1", 0,
       [](Asm& a) { a.PushInt(INT32_MIN).PushInt(-1).Op(Op_Mod).Op(Op_Ret); }, 12, "PushConst", 24,
       "Integer overflow"},
      {"store into a value that is not a pointer", 0,
       [](Asm& a) { a.PushInt(1).PushInt(2).Op(Op_Subst).Op(Op_Pop).PushInt(0).Op(Op_Ret); }, 24,
       "Store", 24, "異常な命令が入っています"},
      {"store with an empty stack", 0,
       [](Asm& a) { a.Op(Op_Subst).Op(Op_Pop).PushInt(0).Op(Op_Ret); }, 0, "Store", 0,
       "異常な命令が入っています"},
      {"sum stored into a value that is not a pointer", 0,
       [](Asm& a) {
         a.PushInt(1).PushInt(2).PushInt(3).Op(Op_Neg).Op(Op_Add).Op(Op_Subst).Op(Op_Pop).Op(
             Op_Ret);
       },
       40, "AddStore", 44, "異常な命令が入っています"},
      {"assignment over a value whose count is spent", 0,
       [](Asm& a) {
         a.Op(Op_PushThis_SMemberValPtr, {0, 1}).PushInt(1).Op(Op_Subst).Op(Op_Pop);
         a.PushInt(0).Op(Op_Ret);
       },
       0, "Assign_MK", 24, "F@"},
      {"value of a global whose cell is gone", 0,
       [](Asm& a) {
         a.Op(Op_Push_Deref, {vkRef, 999, 0}).Op(Op_Ret);
       },
       0, "Global", 0, "異常な値が入っています"},
      {"pointer to a global whose cell is gone", 0,
       [](Asm& a) {
         a.Op(Op_Push, {vkRef, 999}).PushInt(1).Op(Op_Subst).Op(Op_Ret);
       },
       0, "GlobalPtr", 0, "異常な値が入っています"},
      {"call of a native by index", 0,
       [natIndex](Asm& a) {
         a.Op(Op_PushThis).Op(Op_SCall, {0, natIndex}).Op(Op_Ret);
       },
       4, "SCall", 4, "Native関数natは呼び出せません"},
      {"release of an argument after a native", 0,
       [spendHandle](Asm& a) {
         a.Op(Op_PushThis).Op(Op_PushThis_SMemberValPtr_Deref, {0, 1, 0});
         a.Op(Op_NativeCall, {1, spendHandle}).Op(Op_Pop).PushInt(0).Op(Op_Ret);
       },
       20, "NativeCall", 20, "F@"},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    Asm code;
    c.body(code);
    TNormalFunction* f = Method(cls, c.name, 0, c.locals, code);
    EXPECT_EQ(FormAt(f, c.fusedAt), c.form);
    TScriptValue obj = NewObject(cls);
    strayInM1(obj);
    const TEnd reference = RunInSlices(obj, c.name, f, 1);
    EXPECT_EQ(reference.offset, c.failsAt);
    EXPECT_EQ(reference.box.rfind(c.message, 0), 0u) << reference.box;
    for (int32_t slice : {2, 3, 4, 0}) {
      strayInM1(obj);
      EXPECT_EQ(RunInSlices(obj, c.name, f, slice), reference) << slice;
    }
    ClearCell(Member(obj, "m1"));
  }
  stray.Object->RefCount = 1;
}

// The pushes of a call on this with one simple argument fuse with the call, by index or by
// name; the call of a count other than one (its receiver lies further down) and a jump onto the
// call take the instructions as written.
TEST_F(FusedFormTest, ACallOfOneArgumentOnThisFusesWithItsPushes) {
  Asm firstCode, secondCode;
  firstCode.Op(Op_ArgValPtr_Deref, {0, 0}).Op(Op_Ret);
  secondCode.Op(Op_ArgValPtr_Deref, {1, 0}).Op(Op_Ret);
  const auto first = static_cast<uint32_t>(cls->Methods.size());
  Method(cls, "first", 1, 0, firstCode);  // first(a): a
  const auto second = static_cast<uint32_t>(cls->Methods.size());
  Method(cls, "second", 2, 0, secondCode);  // second(a, b): b
  // A DCall names its method by symbol: with methods enough that the symbol of "first" is also
  // an index of the table, a call by name taken for one by index would run another method
  // (each has run once, so that a call could enter it in place).
  Asm otherCode;
  otherCode.PushInt(-1).Op(Op_Ret);
  ASSERT_LT(Sym("first"), 4096u);
  while (cls->Methods.size() <= Sym("first")) {
    const std::string name = "other" + std::to_string(cls->Methods.size());
    Method(cls, name, 1, 0, otherCode);
    EXPECT_EQ(Call(NewObject(cls), name), "-1");
  }
  struct CallCase {
    const char* name;
    std::function<void(Asm&)> body;
    int64_t at;        // offset of the form looked at
    const char* form;  // the form there
    const char* result;
  };
  const std::vector<CallCase> cases = {
      {"by index",
       [&](Asm& a) {
         a.Op(Op_PushThis).PushInt(20).Op(Op_SCall, {1, first}).Op(Op_Ret);
       },
       0, "ThisVCall_K", "20"},
      {"by name",
       [&](Asm& a) {
         a.Op(Op_PushThis).PushInt(7).Op(Op_DCall, {1, Sym("first"), 0}).Op(Op_Ret);
       },
       0, "ThisVCall_K", "7"},
      {"two arguments",
       [&](Asm& a) {
         a.Op(Op_PushThis).Op(Op_PushThis).PushInt(5).Op(Op_SCall, {2, second}).Op(Op_Ret);
       },
       4, "ThisV_K", "5"},
      {"a jump onto the call",
       [&](Asm& a) {
         a.Op(Op_PushThis).PushInt(3).JumpTo(Op_Jump, "call");
         a.Op(Op_PushThis).PushInt(9);  // 24
         a.Mark("call").Op(Op_SCall, {1, first}).Op(Op_Ret);
       },
       24, "ThisVCall_K", "3"},
  };
  for (const CallCase& c : cases) {
    SCOPED_TRACE(c.name);
    Asm code;
    c.body(code);
    TNormalFunction* f = Method(cls, c.name, 0, 0, code);
    EXPECT_EQ(FormAt(f, c.at), c.form);
    TScriptValue obj = NewObject(cls);
    const TEnd whole = RunInSlices(obj, c.name, f, 0);
    EXPECT_EQ(whole.result, c.result);
    EXPECT_EQ(whole.box, "");
    for (int32_t slice : {1, 2, 3, 4})
      EXPECT_EQ(RunInSlices(obj, c.name, f, slice), whole) << slice;
  }
}

// The Pop entry of an object: a record that other cells still hold gives up one count there;
// the last count is released as the instruction releases it, which leaves the record free
// for the next instance of its class.
TEST_F(FusedFormTest, PoppingAnObjectReleasesItsCountOnce) {
  TRTTI* held = MakeClass("H", {});
  Asm code;  // m0's value pushed, m0 set to null, the value popped
  code.Op(Op_PushThis_SMemberValPtr_Deref, {0, 0, 0});
  code.Op(Op_PushThis_SMemberValPtr, {0, 0}).PushNull().Op(Op_Subst).Op(Op_Pop);
  code.Op(Op_Pop).PushInt(1).Op(Op_Ret);
  TNormalFunction* f = Method(cls, "drop", 0, 0, code);
  ASSERT_EQ(FormAt(f, 48), "Pop");
  TScriptValue obj = NewObject(cls);
  for (const bool alsoInM1 : {true, false}) {
    SCOPED_TRACE(alsoInM1 ? "m1 holds it too" : "the last count");
    TScriptValue x = NewObject(held);
    TInstance* const record = x.Object;
    TScriptValue later = NewObject(held);  // the class's last instance handed out
    CopyVal(Member(obj, "m0"), &x);
    if (alsoInM1) CopyVal(Member(obj, "m1"), &x);
    SetNull(x);
    EXPECT_EQ(Call(obj, "drop"), "1");
    if (alsoInM1) {
      EXPECT_EQ(record->RefCount, 1);
      SetNull(Member(obj, "m1"));
    } else {
      TScriptValue next = NewObject(held);
      EXPECT_EQ(next.Object, record);
      SetNull(next);
    }
    SetNull(later);
  }
  SetNull(obj);
}

TEST_F(FusedFormTest, AChangedBlockIsTranslatedAgainOnceItIsCheckedAgain) {
  Asm code;
  code.Op(Op_LocalValPtr, {0}).PushInt(5).Op(Op_Subst).Op(Op_Pop);
  code.Op(Op_LocalValPtr_Deref, {0, 0}).Op(Op_Ret);
  TNormalFunction* f = Method(cls, "five", 0, 1, code);
  TScriptValue obj = NewObject(cls);
  EXPECT_EQ(Call(obj, "five"), "5");
  const TExecForm* before = f->Code->Exec.get();
  ASSERT_NE(before, nullptr);
  // The constant of the Push becomes 9; whoever changes code clears its check.
  f->Code->Code[16] = 9;
  f->Code->CheckState = TCodeBlock::TCheckState::Unchecked;
  EXPECT_EQ(Call(obj, "five"), "9");
  EXPECT_NE(f->Code->Exec.get(), before);
  // A change that breaks the block is refused before it runs.
  f->Code->Code.resize(8);
  f->Code->CheckState = TCodeBlock::TCheckState::Unchecked;
  EXPECT_EQ(SjisToUtf8(testing::ErrorOf([&] { CreateProcess(vm, obj.Object, "five"); })),
            "異常な命令が入っています");
}

// A call keeps the caller's entry to go on with; a caller whose block changed while the call
// ran goes on in the block's new form, at the changed code.
TEST_F(FusedFormTest, AReturnGoesOnInTheCallersNewFormAfterItsBlockChanged) {
  Asm innerCode;
  innerCode.PushInt(1).Op(Op_Pop).PushInt(1).Op(Op_Ret);
  const auto inner = static_cast<uint32_t>(cls->Methods.size());
  TNormalFunction* innerMethod = Method(cls, "inner", 0, 0, innerCode);
  Asm outerCode;
  outerCode.Op(Op_PushThis).Op(Op_SCall, {0, inner});
  const size_t constant = outerCode.bytes.size() + 8;  // the value word of the Push
  outerCode.PushInt(5).Op(Op_Add).Op(Op_Ret);
  TNormalFunction* outer = Method(cls, "outer", 0, 0, outerCode);
  TScriptValue obj = NewObject(cls);
  EXPECT_EQ(Call(obj, "inner"), "1");  // checked and translated: calls enter it in place
  for (const bool translatedBeforeReturn : {false, true}) {
    SCOPED_TRACE(translatedBeforeReturn);
    outer->Code->Code[constant] = 5;
    outer->Code->CheckState = TCodeBlock::TCheckState::Unchecked;
    EXPECT_EQ(Call(obj, "outer"), "6");
    TProcess* p = Start(obj, "outer");
    kelvo::Run(p, 3);  // PushThis, the call, and the first instruction of inner
    ASSERT_FALSE(p->Halted);
    ASSERT_EQ(p->Frame->Function, innerMethod);
    outer->Code->Code[constant] = 9;
    outer->Code->CheckState = TCodeBlock::TCheckState::Unchecked;
    // Another process runs the changed block first: its new form is built before the return.
    if (translatedBeforeReturn) {
      EXPECT_EQ(Call(obj, "outer"), "10");
    }
    while (!p->Halted) kelvo::Run(p, 0);
    ASSERT_NE(p->ResultCell, nullptr);
    EXPECT_EQ(Text(*p->ResultCell), "10");
  }
}

}  // namespace
}  // namespace kelvo
