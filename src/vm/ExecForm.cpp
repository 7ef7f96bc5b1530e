// The translation of a checked code block into its execution form: one entry per
// instruction, each the longest fused form that starts at that instruction, or the
// instruction alone.
#include "vm/ExecForm.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "code/CodeBlock.h"
#include "code/Instructions.h"
#include "values/ScriptValue.h"
#include "vm/ForwardCall.h"
#include "vm/Function.h"
#include "vm/HostObject.h"

namespace kelvo {

namespace {

// ---- Choosing a form of a family by enum arithmetic ----
//
// The forms of a family are consecutive enumerators, one per kind of operand, in the order
// the functions below count them. The static_asserts after them check every form each
// function can give against its name, so a family written in another order, or with a member
// missing, does not compile.

// A pair form (AddVV, SubVV, MulVV, TestVV): the first operand a variable (L, A, M), the
// second of any kind (K, L, A, M).
constexpr TExecOp Pair(TExecOp first, TOperandKind a, TOperandKind b) {
  return static_cast<TExecOp>(first + (a - okLocal) * 4 + b);
}
// A form by the kind of its one operand (RetV, ThisV): K, L, A, M.
constexpr TExecOp OfKind(TExecOp first, TOperandKind v) {
  return static_cast<TExecOp>(first + int{v});
}
// A form by the kind of its variable (ThisAddK, ThisSubK, AddV, SubV, MulV): L, A, M.
constexpr TExecOp OfVariable(TExecOp first, TOperandKind v) {
  return static_cast<TExecOp>(first + (v - okLocal));
}
// A form of a constant and a variable (AddKV, SubKV, MulKV): KL, KA, KM.
constexpr TExecOp ConstVariable(TExecOp first, TOperandKind v) { return OfVariable(first, v); }
// A form by its assigned variable (StepK, StepKJump, PtrValue): L, M.
constexpr TExecOp Target(TExecOp first, TOperandKind t) {
  return static_cast<TExecOp>(first + (t == okMember ? 1 : 0));
}
// An assigned variable (L, M) and a value of any kind (Assign): LK ... LM, MK ... MM.
constexpr TExecOp TargetValue(TExecOp first, TOperandKind t, TOperandKind v) {
  return static_cast<TExecOp>(first + (t == okMember ? 4 : 0) + v);
}
// An assigned variable (L, M) and a value that is a variable (AddTo): LL ... LM, ML ... MM.
constexpr TExecOp TargetVariable(TExecOp first, TOperandKind t, TOperandKind v) {
  return static_cast<TExecOp>(first + (t == okMember ? 3 : 0) + (v - okLocal));
}
// The loop form that takes over a test of its local against a second operand: the test is a
// TestVV form whose first operand is a local (TestVV_LK ... TestVV_LM), the loop form has the
// same second operand (Loop_K ... Loop_M).
constexpr bool IsLocalTest(int form) { return form >= xoTestVV_LK && form <= xoTestVV_LM; }
constexpr TExecOp LoopOf(int testForm) {
  return static_cast<TExecOp>(xoLoop_K + (testForm - xoTestVV_LK));
}

// The forms' names ("TestVV_LK"), zero-terminated.
constexpr std::string_view kFormNames[kExecOpCount] = {
#define KELVO_EXEC_NAME(name) #name,
    KELVO_EXEC_FORMS(KELVO_EXEC_NAME)
#undef KELVO_EXEC_NAME
};
constexpr char kKindLetter[] = "KLAM";  // by TOperandKind
constexpr TOperandKind kKinds[] = {okConst, okLocal, okArg, okMember};
constexpr TOperandKind kVariables[] = {okLocal, okArg, okMember};
constexpr TOperandKind kTargets[] = {okLocal, okMember};

constexpr TOperandKind kNoKind = TOperandKind(0xFF);

// Whether `form` is a form, named family + "_" + the letters of the kinds.
constexpr bool Named(int form, std::string_view family, TOperandKind k1,
                     TOperandKind k2 = kNoKind) {
  if (form < 0 || form >= kExecOpCount) return false;
  const std::string_view name = kFormNames[form];
  const size_t letters = k2 == kNoKind ? 1 : 2;
  if (name.size() != family.size() + 1 + letters || !name.starts_with(family) ||
      name[family.size()] != '_' || name[family.size() + 1] != kKindLetter[k1])
    return false;
  return letters == 1 || name[family.size() + 2] == kKindLetter[k2];
}

constexpr bool PairsInOrder(TExecOp first, std::string_view family) {
  for (TOperandKind a : kVariables)
    for (TOperandKind b : kKinds)
      if (!Named(Pair(first, a, b), family, a, b)) return false;
  return true;
}
static_assert(PairsInOrder(xoAddVV_LK, "AddVV") && PairsInOrder(xoSubVV_LK, "SubVV") &&
              PairsInOrder(xoMulVV_LK, "MulVV") && PairsInOrder(xoTestVV_LK, "TestVV"));

constexpr bool KindsInOrder(TExecOp first, std::string_view family) {
  for (TOperandKind v : kKinds)
    if (!Named(OfKind(first, v), family, v)) return false;
  return true;
}
static_assert(KindsInOrder(xoRetV_K, "RetV") && KindsInOrder(xoThisV_K, "ThisV") &&
              KindsInOrder(xoThisVCall_K, "ThisVCall") && KindsInOrder(xoLoop_K, "Loop"));

constexpr bool VariablesInOrder(TExecOp first, std::string_view family) {
  for (TOperandKind v : kVariables)
    if (!Named(OfVariable(first, v), family, v)) return false;
  return true;
}
static_assert(VariablesInOrder(xoThisAddK_L, "ThisAddK") &&
              VariablesInOrder(xoThisSubK_L, "ThisSubK") &&
              VariablesInOrder(xoThisAddKCall_L, "ThisAddKCall") &&
              VariablesInOrder(xoThisSubKCall_L, "ThisSubKCall") &&
              VariablesInOrder(xoAddV_L, "AddV") && VariablesInOrder(xoSubV_L, "SubV") &&
              VariablesInOrder(xoMulV_L, "MulV") && VariablesInOrder(xoAddVStore_L, "AddVStore") &&
              VariablesInOrder(xoSubVStore_L, "SubVStore") &&
              VariablesInOrder(xoMulVStore_L, "MulVStore"));

constexpr bool ConstVariablesInOrder(TExecOp first, std::string_view family) {
  for (TOperandKind v : kVariables)
    if (!Named(ConstVariable(first, v), family, okConst, v)) return false;
  return true;
}
static_assert(ConstVariablesInOrder(xoAddKV_KL, "AddKV") &&
              ConstVariablesInOrder(xoSubKV_KL, "SubKV") &&
              ConstVariablesInOrder(xoMulKV_KL, "MulKV"));

constexpr bool TargetsInOrder(TExecOp first, std::string_view family) {
  for (TOperandKind t : kTargets)
    if (!Named(Target(first, t), family, t)) return false;
  return true;
}
static_assert(TargetsInOrder(xoStepK_L, "StepK") && TargetsInOrder(xoStepKJump_L, "StepKJump") &&
              TargetsInOrder(xoPtrValue_L, "PtrValue"));

constexpr bool TargetValuesInOrder() {
  for (TOperandKind t : kTargets)
    for (TOperandKind v : kKinds)
      if (!Named(TargetValue(xoAssign_LK, t, v), "Assign", t, v)) return false;
  return true;
}
static_assert(TargetValuesInOrder());

constexpr bool TargetVariablesInOrder() {
  for (TOperandKind t : kTargets)
    for (TOperandKind v : kVariables)
      if (!Named(TargetVariable(xoAddTo_LL, t, v), "AddTo", t, v)) return false;
  return true;
}
static_assert(TargetVariablesInOrder());

constexpr TOperandKind KindNamed(char letter) {
  return static_cast<TOperandKind>(std::string_view(kKindLetter).find(letter));
}
constexpr bool LoopsFollowTests() {
  for (int form = 0; form < kExecOpCount; ++form) {
    const std::string_view name = kFormNames[form];
    const bool localTest = name.starts_with("TestVV_L");
    if (localTest != IsLocalTest(form)) return false;
    if (localTest && !Named(LoopOf(form), "Loop", KindNamed(name.back()))) return false;
  }
  return true;
}
static_assert(LoopsFollowTests());

// A simple operand: a variable or a numeric (or null) constant.
struct TOperand {
  TOperandKind kind;
  int32_t value;  // index, slot or constant payload
  uint8_t tag;    // the constant's tag
};

// An instruction of the block: 12 bytes, since a block may hold millions of them.
struct TInstr {
  uint32_t offset;
  // The value the instruction pushes when it is a simple operand (decoded once: the forms
  // look at each instruction several times): its index, slot or constant payload, its kind
  // (kNoKind when it is none) and a constant's tag.
  int32_t value;
  int16_t op;  // -1 for an invalid opcode
  TOperandKind kind;
  uint8_t tag;
};
static_assert(sizeof(TInstr) == 12);

uint8_t CompareMask(int32_t op) {
  switch (op) {
    case Op_LT:
      return kLess;
    case Op_LTE:
      return kLess | kEqual;
    case Op_GT:
      return kGreater;
    case Op_GTE:
      return kGreater | kEqual;
    case Op_EQ:
      return kEqual;
    case Op_NEQ:
      return kLess | kGreater | kUnordered;
    default:
      return 0;
  }
}

bool IsCompare(int32_t op) { return CompareMask(op) != 0; }

bool IsArith(int32_t op) { return op == Op_Add || op == Op_Sub || op == Op_Mul; }
// The member of a family of Add, Sub and Mul forms for the instruction op.
TExecOp ArithForm(int32_t op, TExecOp add, TExecOp sub, TExecOp mul) {
  return op == Op_Add ? add : op == Op_Sub ? sub : mul;
}

// The conditional jumps a test form can end in.
bool IsTestJump(int32_t op) { return op == Op_JumpZero || op == Op_Jump_And || op == Op_Jump_Or; }

class TTranslator {
 public:
  TTranslator(const TCodeBlock& block, const THostRegistry* hosts)
      : code_(block.Code.data()), size_(block.Code.size()), hosts_(hosts) {
    entryOfWord_.assign(size_ / 4 + 1, -1);
    // Room for the most instructions the block can hold (one word each): what is not used is
    // never touched, and the list is not copied while it grows.
    instrs_.reserve(size_ / 4);
    for (size_t at = 0; at + 4 <= size_;) {
      const int32_t op = static_cast<int32_t>(ReadCodeWord(code_, at));
      const uint32_t length = IsValidOpcode(op) ? InstructionLength(code_, size_, at) : 0;
      entryOfWord_[at / 4] = static_cast<int32_t>(instrs_.size());
      TInstr& instr = instrs_.emplace_back(
          TInstr{static_cast<uint32_t>(at), 0, static_cast<int16_t>(length ? op : -1), kNoKind, 0});
      if (TOperand v; DecodeValue(instr, v)) {
        instr.value = v.value;
        instr.kind = v.kind;
        instr.tag = v.tag;
      }
      if (length == 0) break;  // an invalid opcode: nothing after it can be decoded
      at += length;
    }
  }

  TExecFormPtr Build(const void* const* handlers) {
    TExecFormPtr form(new TExecForm);
    form->CodeBase = code_;
    form->CodeSize = size_;
    form->Entries.reserve(instrs_.size());
    for (size_t i = 0; i < instrs_.size(); ++i) {
      TExecEntry& e = form->Entries.emplace_back(Choose(i));
      e.Handler = handlers ? handlers[e.Form] : nullptr;
    }
    // Second pass: a local's step and Jump back to a test of the same local become one loop
    // form (the test's entry is complete now).
    for (size_t i = 0; i < instrs_.size(); ++i) {
      TExecEntry& e = form->Entries[i];
      if (e.Form != xoStepKJump_L || e.Tag != vkInt) continue;
      const TExecEntry& test = form->Entries[i + e.C];
      if (!IsLocalTest(test.Form) || test.A != e.A) continue;
      e.Form = static_cast<uint8_t>(LoopOf(test.Form));
      e.D = e.C;
      e.Span = static_cast<uint8_t>(e.Span + test.Span);
      e.Handler = handlers ? handlers[e.Form] : nullptr;
    }
    form->Forward = FindForward();
    form->MemberFree = FindMemberFree();
    form->EntryOfWord = std::move(entryOfWord_);
    return form;
  }

 private:
  int32_t Op(size_t i) const { return i < instrs_.size() ? instrs_[i].op : -1; }
  int32_t Word(size_t i, int k) const {
    return static_cast<int32_t>(ReadCodeWord(code_, instrs_[i].offset + 4 * k));
  }
  // The entry distance from `from` to the target of the jump instruction at `jump`.
  int32_t JumpDistance(size_t jump, size_t from) const {
    const int64_t target = static_cast<int64_t>(instrs_[jump].offset) + Word(jump, 1);
    return entryOfWord_[static_cast<size_t>(target) / 4] - static_cast<int32_t>(from);
  }

  // The value the instruction pushes, when it is a simple operand.
  bool DecodeValue(const TInstr& instr, TOperand& v) const {
    auto word = [&](int k) {
      return static_cast<int32_t>(ReadCodeWord(code_, instr.offset + 4 * k));
    };
    switch (instr.op) {
      case Op_LocalValPtr_Deref:
        v = {okLocal, word(1), 0};
        return true;
      case Op_ArgValPtr_Deref:
        v = {okArg, word(1), 0};
        return true;
      case Op_PushThis_SMemberValPtr_Deref:
        v = {okMember, word(2), 0};
        return true;
      case Op_Push: {
        const uint8_t* cell = code_ + instr.offset + 4;
        if (cell[0] > vkFloat || cell[1] || cell[2] || cell[3]) return false;
        v = {okConst, cell[0] == vkNull ? 0 : word(2), cell[0]};
        return true;
      }
      default:
        return false;
    }
  }
  // The value the instruction at i pushes, when it is a simple operand.
  bool ValueAt(size_t i, TOperand& v) const {
    if (i >= instrs_.size() || instrs_[i].kind == kNoKind) return false;
    v = {instrs_[i].kind, instrs_[i].value, instrs_[i].tag};
    return true;
  }
  bool VariableAt(size_t i, TOperand& v) const { return ValueAt(i, v) && v.kind != okConst; }
  bool LocalAt(size_t i, TOperand& v) const { return ValueAt(i, v) && v.kind == okLocal; }
  // The handle of the global cell that the Push or Push_Deref at i names.
  bool GlobalAt(size_t i, int32_t& handle) const {
    const uint8_t* cell = code_ + instrs_[i].offset + 4;
    if (cell[0] != vkRef || cell[1] || cell[2] || cell[3]) return false;
    handle = Word(i, 2);
    return true;
  }
  // The variable whose pointer the instruction at i pushes: a local or a member of this.
  bool TargetAt(size_t i, TOperand& v) const {
    switch (Op(i)) {
      case Op_LocalValPtr:
        v = {okLocal, Word(i, 1), 0};
        return true;
      case Op_PushThis_SMemberValPtr:
        v = {okMember, Word(i, 2), 0};
        return true;
      default:
        return false;
    }
  }
  // A numeric constant pushed at i (an integer or a float).
  bool NumberAt(size_t i, TOperand& v) const {
    return ValueAt(i, v) && v.kind == okConst && (v.tag == vkInt || v.tag == vkFloat);
  }

  // A call at i of one argument (the call forms on this push exactly the receiver and it).
  bool IsCallOfOne(size_t i) const {
    return (Op(i) == Op_SCall || Op(i) == Op_DCall) && Word(i, 1) == 1;
  }

  // The outcome mask, the jump and what the jump keeps of a test form whose comparison is
  // `compare` and whose conditional jump is the instruction at `jump` (ExecForm.h).
  void PutTest(TExecEntry& e, int32_t compare, size_t jump, size_t from) const {
    const int32_t op = Op(jump);
    const uint8_t mask = CompareMask(compare);
    e.Mask = op == Op_Jump_Or
                 ? static_cast<uint8_t>(~mask & (kLess | kEqual | kGreater | kUnordered))
                 : mask;
    e.D = op == Op_JumpZero   ? kJumpKeepsNothing
          : op == Op_Jump_And ? kJumpKeepsFalse
                              : kJumpKeepsTrue;
    e.C = JumpDistance(jump, from);
  }

  static TExecEntry Entry(TExecOp form, uint32_t span) {
    TExecEntry e;
    e.Form = static_cast<uint8_t>(form);
    e.Span = static_cast<uint8_t>(span);
    return e;
  }
  static void PutValue(TExecEntry& e, const TOperand& v) {
    e.B = v.value;
    e.Tag = v.tag;
  }
  // The negated constant of a SubSubst step (x -= k is x += -k for both kinds).
  static int32_t Negated(const TOperand& k) {
    if (k.tag == vkInt) return static_cast<int32_t>(0u - static_cast<uint32_t>(k.value));
    float f;
    std::memcpy(&f, &k.value, 4);
    f = -f;
    int32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
  }

  TExecEntry Choose(size_t i) const {
    TExecEntry e = ChooseForm(i);
    e.Offset = instrs_[i].offset;
    return e;
  }

  TExecEntry ChooseForm(size_t i) const {
    const int32_t op = Op(i);
    TOperand t, v, w;
    TExecEntry e;

    // Statements on a variable: x = v;  x += k;  x -= k;  x += v;  and the loop step.
    if (TargetAt(i, t)) {
      if (ValueAt(i + 1, v) && Op(i + 2) == Op_Subst && Op(i + 3) == Op_Pop) {
        e = Entry(TargetValue(xoAssign_LK, t.kind, v.kind), 4);
        e.A = t.value;
        PutValue(e, v);
        return e;
      }
      if (NumberAt(i + 1, v) && (Op(i + 2) == Op_AddSubst || Op(i + 2) == Op_SubSubst) &&
          Op(i + 3) == Op_Pop) {
        const bool jump = Op(i + 4) == Op_Jump;
        e = Entry(Target(jump ? xoStepKJump_L : xoStepK_L, t.kind), jump ? 5 : 4);
        e.A = t.value;
        e.B = Op(i + 2) == Op_SubSubst ? Negated(v) : v.value;
        e.Tag = v.tag;
        if (jump) e.C = JumpDistance(i + 4, i);
        return e;
      }
      if (VariableAt(i + 1, v) && Op(i + 2) == Op_AddSubst && Op(i + 3) == Op_Pop) {
        e = Entry(TargetVariable(xoAddTo_LL, t.kind, v.kind), 4);
        e.A = t.value;
        e.B = v.value;
        return e;
      }
      if (VariableAt(i + 1, v) && v.kind == t.kind && v.value == t.value) {
        e = Entry(Target(xoPtrValue_L, t.kind), 2);
        e.A = t.value;
        return e;
      }
    }

    // The sum or difference of two products of locals: a * b + c * d, a * b - c * d.
    if (TOperand a, b, c, d; LocalAt(i, a) && LocalAt(i + 1, b) && Op(i + 2) == Op_Mul &&
                             LocalAt(i + 3, c) && LocalAt(i + 4, d) && Op(i + 5) == Op_Mul &&
                             (Op(i + 6) == Op_Add || Op(i + 6) == Op_Sub)) {
      e = Entry(Op(i + 6) == Op_Add ? xoAddProducts : xoSubProducts, 7);
      e.A = a.value;
      e.B = b.value;
      e.C = c.value;
      e.D = d.value;
      return e;
    }

    // Expressions of two simple operands, and the tests of conditions.
    if (VariableAt(i, v) && ValueAt(i + 1, w)) {
      const int32_t next = Op(i + 2);
      if (IsCompare(next) && IsTestJump(Op(i + 3))) {
        e = Entry(Pair(xoTestVV_LK, v.kind, w.kind), 4);
        e.A = v.value;
        PutValue(e, w);
        PutTest(e, next, i + 3, i);
        return e;
      }
      if (IsArith(next)) {
        e = Entry(Pair(ArithForm(next, xoAddVV_LK, xoSubVV_LK, xoMulVV_LK), v.kind, w.kind), 3);
        e.A = v.value;
        PutValue(e, w);
        return e;
      }
    }
    // A number and a variable: k + x.
    if (NumberAt(i, v) && VariableAt(i + 1, w) && IsArith(Op(i + 2))) {
      e = Entry(ConstVariable(ArithForm(Op(i + 2), xoAddKV_KL, xoSubKV_KL, xoMulKV_KL), w.kind), 3);
      e.A = v.value;
      e.Tag = v.tag;
      e.B = w.value;
      return e;
    }
    // A variable combined with the value below it: (...) + x, and that stored.
    if (VariableAt(i, v) && IsArith(Op(i + 1))) {
      const bool store = Op(i + 2) == Op_Subst && Op(i + 3) == Op_Pop;
      e = store
              ? Entry(OfVariable(ArithForm(Op(i + 1), xoAddVStore_L, xoSubVStore_L, xoMulVStore_L),
                                 v.kind),
                      4)
              : Entry(OfVariable(ArithForm(Op(i + 1), xoAddV_L, xoSubV_L, xoMulV_L), v.kind), 2);
      e.A = v.value;
      return e;
    }
    if (ValueAt(i, v) && Op(i + 1) == Op_Ret) {
      e = Entry(OfKind(xoRetV_K, v.kind), 2);
      PutValue(e, v);
      return e;
    }
    if (ValueAt(i, v) && v.kind == okConst) {
      const int32_t next = Op(i + 1);
      if (IsCompare(next) && IsTestJump(Op(i + 2))) {
        e = Entry(xoTestK, 3);
        PutValue(e, v);
        PutTest(e, next, i + 2, i);
        return e;
      }
      if (v.tag == vkInt || v.tag == vkFloat) {
        TExecOp form = kExecOpCount;
        switch (next) {
          case Op_Add:
            form = xoAddK;
            break;
          case Op_Sub:
            form = xoSubK;
            break;
          case Op_Mul:
            form = xoMulK;
            break;
          case Op_Div:
          case Op_Mod:
            // An integer constant that divides every integer: the forms need not test it.
            if (v.tag == vkInt && v.value != 0 && v.value != -1)
              form = next == Op_Div ? xoDivK : xoModK;
            break;
          default:
            break;
        }
        if (form != kExecOpCount) {
          e = Entry(form, 2);
          PutValue(e, v);
          return e;
        }
      }
    }
    if (op == Op_PushThis && VariableAt(i + 1, v) && NumberAt(i + 2, w) &&
        (Op(i + 3) == Op_Add || Op(i + 3) == Op_Sub)) {
      const bool add = Op(i + 3) == Op_Add;
      const bool call = IsCallOfOne(i + 4);
      const TExecOp first =
          call ? (add ? xoThisAddKCall_L : xoThisSubKCall_L) : (add ? xoThisAddK_L : xoThisSubK_L);
      e = Entry(OfVariable(first, v.kind), call ? 5 : 4);
      e.A = v.value;
      PutValue(e, w);
      if (call) e.C = Op(i + 4) == Op_DCall;
      return e;
    }
    if (op == Op_PushThis && ValueAt(i + 1, v)) {
      const bool call = IsCallOfOne(i + 2);
      e = Entry(OfKind(call ? xoThisVCall_K : xoThisV_K, v.kind), call ? 3 : 2);
      PutValue(e, v);
      if (call) e.C = Op(i + 2) == Op_DCall;
      return e;
    }
    if (IsArith(op) && Op(i + 1) == Op_Subst && Op(i + 2) == Op_Pop)
      return Entry(ArithForm(op, xoAddStore, xoSubStore, xoMulStore), 3);
    if (IsArith(op) && Op(i + 1) == Op_Ret)
      return Entry(ArithForm(op, xoAddRet, xoSubRet, xoMulRet), 2);
    if (op == Op_Subst && Op(i + 1) == Op_Pop) return Entry(xoStore, 2);
    if (op == Op_AddSubst && Op(i + 1) == Op_Pop) return Entry(xoAddSubstPop, 2);
    if (IsCompare(op) && IsTestJump(Op(i + 1))) {
      e = Entry(xoTest, 2);
      PutTest(e, op, i + 1, i);
      return e;
    }
    return Single(i);
  }

  // The native function the NativeCall at i names, when the registry has it.
  TNativeFunction* NativeAt(size_t i) const {
    THostObject* h = hosts_ ? hosts_->Find(static_cast<uint32_t>(Word(i, 2))) : nullptr;
    if (!h || h->HostKind() != THostKind::Function) return nullptr;
    return AsNative(static_cast<TFunction*>(h));
  }

  // The block as a forwarding body (ExecForm.h), or a plan without a native.
  TForwardCall FindForward() const {
    TForwardCall fw;
    if (Op(0) != Op_PushThis) return fw;
    size_t i = 1;
    int32_t operands = 0;
    TForwardCall::TOperand kept[TForwardCall::kMaxOperands];
    uint32_t memberSlots = 0;
    for (TOperand v;; ++i) {
      TForwardCall::TOperand operand;
      if (Op(i) == Op_PushThis) {
        operand.Kind = TForwardCall::faThis;
      } else if (ValueAt(i, v) && v.kind == okConst) {
        operand = {TForwardCall::faConst, v.tag, v.value};
      } else if (ValueAt(i, v) && v.kind == okMember && v.value >= 0) {
        operand = {TForwardCall::faMember, 0, v.value};
        memberSlots = std::max(memberSlots, static_cast<uint32_t>(v.value) + 1);
      } else {
        break;
      }
      if (operands == TForwardCall::kMaxOperands) return fw;
      kept[operands++] = operand;
    }
    int32_t params = 0;
    for (TOperand v; ValueAt(i, v) && v.kind == okArg && v.value == params; ++i) ++params;
    if (Op(i) != Op_NativeCall || Word(i, 1) != operands + params) return fw;
    TNativeFunction* native = NativeAt(i);
    if (!native) return fw;
    if (Op(i + 1) == Op_Pop && Op(i + 2) == Op_PushThis && Op(i + 3) == Op_Ret)
      fw.ReturnsThis = true;
    else if (Op(i + 1) != Op_Ret)
      return fw;
    fw.Native = native;
    fw.OperandCount = operands;
    fw.Params = params;
    std::copy(kept, kept + operands, fw.Operands);
    fw.OneMember = operands == 1 && kept[0].Kind == TForwardCall::faMember &&
                   params <= TForwardCall::kMaxShapedParams;
    fw.Before = static_cast<int32_t>(i) + 1;
    fw.Instructions = fw.Before + TForwardCall::InstructionsAfter(fw.ReturnsThis);
    fw.MemberSlots = memberSlots;
    fw.NativeCallOffset = instrs_[i].offset;
    fw.AfterOffset = instrs_[i + 1].offset;
    PlanDirectForward(fw);
    return fw;
  }

  // The first instruction from i on that is not a point (points only record a position).
  size_t SkipPoints(size_t i) const {
    while (Op(i) == Op_Point) ++i;
    return i;
  }
  // The instruction index the jump at i lands on, points skipped.
  size_t LandingOf(size_t i) const {
    return SkipPoints(i + static_cast<size_t>(JumpDistance(i, i)));
  }

  // The block as a destructor that frees a member (ExecForm.h), or a plan without a native:
  //   m; JumpZero L; PushThis; m; NativeCall 1; Pop; [Jump L;]
  //   L: &m; Push null; Subst; Pop; PushThis; Ret
  // where m is one member of this throughout; points may stand between any two.
  TMemberFree FindMemberFree() const {
    TMemberFree none;
    TOperand v;
    size_t i = SkipPoints(0);
    if (!ValueAt(i, v) || v.kind != okMember) return none;
    const int32_t slot = v.value;
    auto member = [&](size_t k) { return ValueAt(k, v) && v.kind == okMember && v.value == slot; };
    const size_t test = i = SkipPoints(i + 1);
    if (Op(test) != Op_JumpZero || Op(i = SkipPoints(i + 1)) != Op_PushThis ||
        !member(i = SkipPoints(i + 1)))
      return none;
    const size_t call = i = SkipPoints(i + 1);
    if (Op(call) != Op_NativeCall || Word(call, 1) != 1 || Op(i = SkipPoints(i + 1)) != Op_Pop)
      return none;
    i = SkipPoints(i + 1);
    if (Op(i) == Op_Jump) {
      if (LandingOf(i) != SkipPoints(i + 1)) return none;
      i = SkipPoints(i + 1);
    }
    if (LandingOf(test) != i || !TargetAt(i, v) || v.kind != okMember || v.value != slot)
      return none;
    if (!ValueAt(i = SkipPoints(i + 1), v) || v.kind != okConst || v.tag != vkNull ||
        Op(i = SkipPoints(i + 1)) != Op_Subst || Op(i = SkipPoints(i + 1)) != Op_Pop ||
        Op(i = SkipPoints(i + 1)) != Op_PushThis || Op(SkipPoints(i + 1)) != Op_Ret)
      return none;
    TNativeFunction* native = NativeAt(call);
    if (!native) return none;
    return {native, slot};
  }

  // The instruction alone.
  TExecEntry Single(size_t i) const {
    TOperand v;
    int32_t handle;
    TExecEntry e;
    switch (Op(i)) {
      case Op_Pop:
        return Entry(xoPop, 1);
      case Op_Push:
        if (GlobalAt(i, handle)) {
          e = Entry(xoGlobalPtr, 1);
          e.A = handle;
          return e;
        }
        if (!ValueAt(i, v)) return Entry(xoCode, 1);
        e = Entry(xoPushConst, 1);
        PutValue(e, v);
        return e;
      case Op_Push_Deref:
        if (!GlobalAt(i, handle)) return Entry(xoCode, 1);
        e = Entry(xoGlobal, 1);
        e.A = handle;
        return e;
      case Op_PushThis:
        return Entry(xoPushThis, 1);
      case Op_LocalValPtr:
        e = Entry(xoLocalPtr, 1);
        e.A = Word(i, 1);
        return e;
      case Op_PushThis_SMemberValPtr:
        e = Entry(xoMemberPtr, 1);
        e.A = Word(i, 2);
        return e;
      case Op_LocalValPtr_Deref:
        e = Entry(xoLocal, 1);
        e.A = Word(i, 1);
        return e;
      case Op_ArgValPtr_Deref:
        e = Entry(xoArg, 1);
        e.A = Word(i, 1);
        return e;
      case Op_PushThis_SMemberValPtr_Deref:
        e = Entry(xoMember, 1);
        e.A = Word(i, 2);
        return e;
      case Op_Add:
        return Entry(xoAdd, 1);
      case Op_Sub:
        return Entry(xoSub, 1);
      case Op_Mul:
        return Entry(xoMul, 1);
      case Op_GT:
      case Op_GTE:
      case Op_LT:
      case Op_LTE:
      case Op_EQ:
      case Op_NEQ:
        e = Entry(xoCompare, 1);
        e.Mask = CompareMask(Op(i));
        return e;
      case Op_Jump:
      case Op_JumpZero:
      case Op_Jump_And:
      case Op_Jump_Or:
        e = Entry(Op(i) == Op_Jump       ? xoJump
                  : Op(i) == Op_JumpZero ? xoJumpZero
                  : Op(i) == Op_Jump_And ? xoJumpAnd
                                         : xoJumpOr,
                  1);
        e.C = JumpDistance(i, i);
        return e;
      case Op_SCall:
      case Op_DCall:
        // A negative count is the code handler's to refuse.
        if (Word(i, 1) < 0) return Entry(xoCode, 1);
        e = Entry(Op(i) == Op_SCall ? xoSCall : xoDCall, 1);
        e.A = Word(i, 1);
        e.B = Word(i, 2);
        return e;
      case Op_Ret:
        return Entry(xoRet, 1);
      case Op_NativeCall: {
        TNativeFunction* native = NativeAt(i);
        if (!native) return Entry(xoCode, 1);
        e = Entry(xoNativeCall, 1);
        e.A = Word(i, 1);
        static_assert(sizeof native <= sizeof e.C + sizeof e.D, "a pointer fits two words");
        std::memcpy(&e.C, &native, sizeof native);
        return e;
      }
      default:
        return Entry(xoCode, 1);
    }
  }

  const uint8_t* code_;
  size_t size_;
  const THostRegistry* hosts_;
  std::vector<TInstr> instrs_;
  std::vector<int32_t> entryOfWord_;
};

}  // namespace

namespace {

// The stepping form of a block that runs once (TExecForm.h). The block's instructions are
// not read here: the code handlers run them from their code words.
TExecFormPtr BuildSteppingForm(const TCodeBlock& block, const void* const* handlers) {
  TExecFormPtr form(new TExecForm);
  form->CodeBase = block.Code.data();
  form->CodeSize = block.Code.size();
  form->EntryOfWord.assign(1, 1);
  form->WordMask = 0;
  TExecEntry entry;
  for (const TExecOp op : {xoCode, xoStep, xoStep}) {
    entry.Form = op;
    entry.Handler = handlers ? handlers[op] : nullptr;
    form->Entries.push_back(entry);
  }
  static_assert(kSteppingEntries == 3);
  return form;
}

}  // namespace

TExecFormPtr BuildExecForm(const TCodeBlock& block, const void* const* handlers,
                           const THostRegistry* hosts) {
  if (block.RunsOnce) return BuildSteppingForm(block, handlers);
  return TTranslator(block, hosts).Build(handlers);
}

void RetireExecForm(const TCodeBlock& block) {
  if (!block.Exec) return;
  block.Exec->Replaced = std::move(block.RetiredExec);
  block.RetiredExec = std::move(block.Exec);
}

void TExecFormDeleter::operator()(TExecForm* form) const { delete form; }

const char* ExecFormName(int form) {
  return form >= 0 && form < kExecOpCount ? kFormNames[form].data() : "?";
}

}  // namespace kelvo
