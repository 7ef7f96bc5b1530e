#pragma once
// The interpreter's private execution form of a code block.
//
// The instruction loop does not decode the code words while it runs. The first time a checked
// block is entered it is translated once into an array of entries, one entry per instruction
// of the block and in the same order. An entry holds the address of the handler that runs it
// and its operands already decoded (indexes, an integer or float constant, jump distances
// counted in entries). Where the compiler's usual sequences start, the entry is a fused form
// that does the work of several instructions in one step ("i < n; JumpZero", "x = y + 1;
// Pop", "i += 1; Pop; Jump" back to the loop test, "return v", ...). The instructions that a
// fused form stands for keep their own entries too, so a jump into the middle of a sequence
// lands on an entry of its own, and the machine can always fall back to one instruction at a
// time.
//
// The form is an exact stand-in for the code:
// - An entry covers Span instructions and takes Span from the budget. A fused form runs only
//   when the budget covers all of them and its operands are of the kinds its fast path
//   handles (integers, floats, and object references whose counts are sound); otherwise the
//   machine runs the first instruction of the entry from the code words, exactly as written,
//   and goes on with the entry of the next one. Run-time errors therefore always come from an
//   instruction run on its own, with its own message, stack and position.
// - Entries know the offset of their instruction, so a process that stops for any reason
//   (budget, suspension, error, debugger) keeps an IP in the code, and frames keep code
//   addresses as their return points.
// - Lookup hints of name calls and member accesses are still read from and written into the
//   code words.
//
// Adding a fused form:
// 1. Name it in KELVO_EXEC_FORMS below. A family with one form per kind of operand goes in
//    the order of its macro (KELVO_OPERAND_PAIRS, KELVO_OPERAND_KINDS, ...), since
//    ExecForm.cpp picks its member by adding the kinds to the first enumerator; the
//    static_asserts there check each family's order against its names.
// 2. Recognise the sequence in TTranslator::ChooseForm (ExecForm.cpp), before any shorter
//    form that starts at the same instruction, and fill in the entry's operands and Span.
//    Jumps become entry distances (JumpDistance).
// 3. Write its handler X_<name> in InterpreterFusedHandlers.inc (for a family, one macro with
//    the kinds as parameters, instantiated through the KELVO_EACH_... list that also names
//    its enumerators): SPAN(n) with the form's instruction count, then check everything the
//    fast path relies on (stack, room, operand indexes and kinds) and BAIL() before changing
//    any state; compute with the inline rules of Arithmetic.h, never a copy of them.
// 4. Use the sequence in the test programs of tests/vm/ExecFormTest.cpp (a check there fails
//    while some form is used by none of them). Those tests run each program in every slicing
//    of the budget and compare results, errors and stopping places with one instruction at
//    a time, where no fused form can run.
//
// The form belongs to its code block (TCodeBlock::Exec). It is built from a block that passed
// CheckCode, and dropped (kept aside until the block dies, since a running loop may still
// hold it) when the block is checked again after a change.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "code/CodeBlock.h"
#include "vm/Function.h"

namespace kelvo {

class THostRegistry;

// Operand kinds of the fused forms: a constant (K), a local (L), an argument (A), a member
// of this (M).
enum TOperandKind : uint8_t { okConst = 0, okLocal = 1, okArg = 2, okMember = 3 };

// The members of each family of forms, written once: DEF is applied to the operand kinds of
// each member, in the order of its enumerators, with the rest of the arguments after them.
// The enumerators below and the handlers in InterpreterFusedHandlers.inc both come from these.
//
// The twelve pairs of a first operand that is a variable (L, A, M) and a second of any kind.
// clang-format off
#define KELVO_EACH_OPERAND_PAIR(DEF, ...)                                                  \
  DEF(L, K, __VA_ARGS__) DEF(L, L, __VA_ARGS__) DEF(L, A, __VA_ARGS__) DEF(L, M, __VA_ARGS__) \
  DEF(A, K, __VA_ARGS__) DEF(A, L, __VA_ARGS__) DEF(A, A, __VA_ARGS__) DEF(A, M, __VA_ARGS__) \
  DEF(M, K, __VA_ARGS__) DEF(M, L, __VA_ARGS__) DEF(M, A, __VA_ARGS__) DEF(M, M, __VA_ARGS__)
// clang-format on
// One member per kind of a single operand, in TOperandKind order.
// clang-format off
#define KELVO_EACH_OPERAND_KIND(DEF, ...) \
  DEF(K, __VA_ARGS__) DEF(L, __VA_ARGS__) DEF(A, __VA_ARGS__) DEF(M, __VA_ARGS__)
// clang-format on
// One member per kind of a variable that is assigned: a local or a member of this.
#define KELVO_EACH_TARGET_KIND(DEF, ...) DEF(L, __VA_ARGS__) DEF(M, __VA_ARGS__)
// An assigned variable (local or member) and a value of any kind.
// clang-format off
#define KELVO_EACH_TARGET_VALUE(DEF, ...)                                                  \
  DEF(L, K, __VA_ARGS__) DEF(L, L, __VA_ARGS__) DEF(L, A, __VA_ARGS__) DEF(L, M, __VA_ARGS__) \
  DEF(M, K, __VA_ARGS__) DEF(M, L, __VA_ARGS__) DEF(M, A, __VA_ARGS__) DEF(M, M, __VA_ARGS__)
// clang-format on
// An assigned variable and a value that is a variable too (x += v).
// clang-format off
#define KELVO_EACH_TARGET_VARIABLE(DEF, ...)                                               \
  DEF(L, L, __VA_ARGS__) DEF(L, A, __VA_ARGS__) DEF(L, M, __VA_ARGS__) DEF(M, L, __VA_ARGS__) \
  DEF(M, A, __VA_ARGS__) DEF(M, M, __VA_ARGS__)
// clang-format on
// A variable of any kind: a local, an argument, a member of this.
#define KELVO_EACH_VARIABLE_KIND(DEF, ...) \
  DEF(L, __VA_ARGS__) DEF(A, __VA_ARGS__) DEF(M, __VA_ARGS__)
// A constant first and a variable second (k op v).
// clang-format off
#define KELVO_EACH_CONST_VARIABLE(DEF, ...) \
  DEF(K, L, __VA_ARGS__) DEF(K, A, __VA_ARGS__) DEF(K, M, __VA_ARGS__)
// clang-format on

// The enumerator names of a family: X(form_K1K2) or X(form_K) for each member.
#define KELVO_FORM_NAME2(K1, K2, X, form) X(form##_##K1##K2)
#define KELVO_FORM_NAME1(K, X, form) X(form##_##K)
#define KELVO_OPERAND_PAIRS(X, form) KELVO_EACH_OPERAND_PAIR(KELVO_FORM_NAME2, X, form)
#define KELVO_OPERAND_KINDS(X, form) KELVO_EACH_OPERAND_KIND(KELVO_FORM_NAME1, X, form)
#define KELVO_TARGET_KINDS(X, form) KELVO_EACH_TARGET_KIND(KELVO_FORM_NAME1, X, form)
#define KELVO_TARGET_VALUE_KINDS(X, form) KELVO_EACH_TARGET_VALUE(KELVO_FORM_NAME2, X, form)
#define KELVO_TARGET_VARIABLE_KINDS(X, form) KELVO_EACH_TARGET_VARIABLE(KELVO_FORM_NAME2, X, form)
#define KELVO_VARIABLE_KINDS(X, form) KELVO_EACH_VARIABLE_KIND(KELVO_FORM_NAME1, X, form)
#define KELVO_CONST_VARIABLE_KINDS(X, form) KELVO_EACH_CONST_VARIABLE(KELVO_FORM_NAME2, X, form)

// The execution forms. Each has a handler in the instruction loop.
// clang-format off
#define KELVO_EXEC_FORMS(X)                                                                   \
  /* one instruction, run from its code words */                                             \
  X(Code)                                                                                     \
  /* the instruction at the loop's ip, in a block that runs once (see kSteppingEntries) */     \
  X(Step)                                                                                     \
  /* one instruction each, operands decoded */                                                \
  X(Pop) X(PushConst) X(PushThis) X(LocalPtr) X(MemberPtr) X(Local) X(Arg) X(Member)          \
  X(Add) X(Sub) X(Mul) X(Compare) X(Jump) X(JumpZero) X(JumpAnd) X(JumpOr) X(SCall) X(DCall)  \
  X(Ret)                                                                                      \
  /* a global variable's pointer and its value (Push and Push_Deref of a cell's handle) */     \
  X(GlobalPtr) X(Global)                                                                      \
  /* a native call whose function was found when the form was built */                        \
  X(NativeCall)                                                                               \
  /* v1 v2 op: the result pushed */                                                           \
  KELVO_OPERAND_PAIRS(X, AddVV) KELVO_OPERAND_PAIRS(X, SubVV) KELVO_OPERAND_PAIRS(X, MulVV)   \
  /* k v op: a constant and a variable, the result pushed (2 * x, 1 - t) */                    \
  KELVO_CONST_VARIABLE_KINDS(X, AddKV) KELVO_CONST_VARIABLE_KINDS(X, SubKV)                   \
  KELVO_CONST_VARIABLE_KINDS(X, MulKV)                                                        \
  /* v1 v2 compare, then JumpZero, Jump_And or Jump_Or (see kJumpKeeps...) */                 \
  KELVO_OPERAND_PAIRS(X, TestVV)                                                              \
  /* Push k; op: the top combined with a constant (DivK, ModK: an integer other than 0, -1) */ \
  X(AddK) X(SubK) X(MulK) X(DivK) X(ModK)                                                     \
  /* variable; op: the top combined with a variable (... + x) */                               \
  KELVO_VARIABLE_KINDS(X, AddV) KELVO_VARIABLE_KINDS(X, SubV) KELVO_VARIABLE_KINDS(X, MulV)   \
  /* variable; op; Subst; Pop: the same, stored (x = ... + v;) */                             \
  KELVO_VARIABLE_KINDS(X, AddVStore) KELVO_VARIABLE_KINDS(X, SubVStore)                       \
  KELVO_VARIABLE_KINDS(X, MulVStore)                                                          \
  /* Push k; compare; a test's jump (the top against a constant) and compare; a test's jump */ \
  X(TestK) X(Test)                                                                            \
  /* pointer, value; Subst; Pop  (x = v;) */                                                  \
  KELVO_TARGET_VALUE_KINDS(X, Assign)                                                         \
  /* pointer, Push k; AddSubst or SubSubst; Pop  (x += k;  x++;) */                           \
  KELVO_TARGET_KINDS(X, StepK)                                                                \
  /* pointer, value; AddSubst; Pop  (x += v;) */                                              \
  KELVO_TARGET_VARIABLE_KINDS(X, AddTo)                                                       \
  /* the step above followed by the loop's Jump */                                            \
  KELVO_TARGET_KINDS(X, StepKJump)                                                            \
  /* a local's step, the Jump, and the loop test on the same local, in one: by the test's     \
     second operand */                                                                        \
  KELVO_OPERAND_KINDS(X, Loop)                                                                \
  /* op; Subst; Pop  (x = a op b; with the operands on the stack), Subst; Pop, AddSubst; Pop */ \
  X(AddStore) X(SubStore) X(MulStore) X(Store) X(AddSubstPop)                                 \
  /* the pointer of a variable and its value (x = x op ...) */                                \
  KELVO_TARGET_KINDS(X, PtrValue)                                                             \
  /* value; Ret */                                                                            \
  KELVO_OPERAND_KINDS(X, RetV)                                                                \
  /* PushThis; value (a call on this with a simple first argument) */                         \
  KELVO_OPERAND_KINDS(X, ThisV)                                                               \
  /* PushThis; variable; Push k; Add or Sub (a call on this with an argument v + k or v - k) */ \
  KELVO_VARIABLE_KINDS(X, ThisAddK) KELVO_VARIABLE_KINDS(X, ThisSubK)                         \
  /* the three above followed by the SCall or DCall of that one argument (C: 1 for DCall) */  \
  KELVO_OPERAND_KINDS(X, ThisVCall) KELVO_VARIABLE_KINDS(X, ThisAddKCall)                     \
  KELVO_VARIABLE_KINDS(X, ThisSubKCall)                                                       \
  /* op; Ret  (return a op b;) */                                                             \
  X(AddRet) X(SubRet) X(MulRet)                                                               \
  /* v1 v2 Mul v3 v4 Mul, then Add or Sub: the sum or difference of two products of locals    \
     (a * b + c * d, a * b - c * d), the result pushed */                                    \
  X(AddProducts) X(SubProducts)
// clang-format on

enum TExecOp : uint16_t {
#define KELVO_EXEC_ENUM(name) xo##name,
  KELVO_EXEC_FORMS(KELVO_EXEC_ENUM)
#undef KELVO_EXEC_ENUM
      kExecOpCount
};
static_assert(kExecOpCount <= 256, "an entry keeps its form in a byte");

// One entry: 32 bytes (28 where pointers take 4).
struct TExecEntry {
  const void* Handler;
  // Operands, by form. Variables are indexes (a local's, an argument's, a member slot, a
  // global cell's handle), a constant is its 32-bit payload with its tag in Tag, jumps are
  // distances in entries.
  int32_t A = 0;
  int32_t B = 0;
  int32_t C = 0;
  int32_t D = 0;
  uint32_t Offset = 0;  // byte offset of the entry's (first) instruction in the code
  uint8_t Tag = 0;      // tag of a constant operand
  uint8_t Mask = 0;     // compare outcome mask (kLess, kEqual, kGreater, kUnordered bits)
  uint8_t Span = 1;     // instructions the entry stands for
  uint8_t Form = 0;     // the entry's TExecOp
};
static_assert(sizeof(TExecEntry) == 24 + sizeof(void*), "entries stay small");

// Outcome bits of a comparison; a compare form's Mask holds the outcomes that make it true.
inline constexpr uint8_t kLess = 1, kEqual = 2, kGreater = 4, kUnordered = 8;

// The test forms (TestVV, TestK, Test, Loop) end in one of the three conditional jumps. They
// go on with the next instruction when the outcome is in Mask and jump by C otherwise; what
// the jump leaves on the stack is in D:
// - JumpZero: jumps when the comparison is false and leaves nothing (kJumpKeepsNothing);
// - Jump_And: jumps when it is false and keeps the false result, the float 0.0;
// - Jump_Or: jumps when it is true and keeps the true result, 1.0 (its Mask is the
//   comparison's outcomes turned round, so that going on still means "outcome in Mask").
inline constexpr int32_t kJumpKeepsNothing = 0, kJumpKeepsFalse = 1, kJumpKeepsTrue = 2;

// A method whose whole body hands values to one native and returns:
//   return native(operands, a0, ..., am-1);        PushThis; operands; arguments; NativeCall
//                                                  n; Ret
//   native(operands, a0, ..., am-1); return this;  ... NativeCall n; Pop; PushThis; Ret
// where the operands are this, members of this or numeric (or null) constants, and a0 to
// am-1 are the method's first m arguments in order. The kernel's collection and string
// methods are written so. A call of such a method may run the native from the call site,
// without a frame (ForwardCall.h).
struct TForwardCall;
class TNormalFunction;
class TProcess;
enum class TForwardOutcome;  // ForwardCall.h
// The call of a body whose native has a direct entry (TForwardCall::DirectPath).
using TDirectForwardPath = TForwardOutcome (*)(TProcess& p, TNormalFunction& callee,
                                               const TForwardCall& fw, int32_t argCount,
                                               int32_t callEntry);
struct TForwardCall {
  static constexpr int kMaxOperands = 4;
  enum TOperandKind : uint8_t { faThis, faMember, faConst };
  struct TOperand {
    TOperandKind Kind = faConst;
    uint8_t Tag = 0;    // a constant's tag
    int32_t Value = 0;  // member slot or constant payload
  };
  TNativeFunction* Native = nullptr;  // nullptr when the block is not such a body
  int32_t OperandCount = 0;           // the native's arguments before the method's ones
  int32_t Params = 0;                 // the method's arguments passed on (m)
  TOperand Operands[kMaxOperands];
  // The operands are one member of this (`_n_get(_t, k)`: the kernel's tables and arrays)
  // and Params is at most kMaxShapedParams: the call path has a form of its own for these.
  bool OneMember = false;
  static constexpr int32_t kMaxShapedParams = 2;
  // The native's direct entry, when the body is OneMember and its native, as bound when the
  // form was built, has one, does not read the frame and gets the arguments it needs from
  // the body; and the call path for such a body, chosen for its Params and ReturnsThis
  // (PlanDirectForward, ForwardCall.h). Taken while the native still has that entry.
  TDirectNative Direct = nullptr;
  TDirectForwardPath DirectPath = nullptr;
  bool ReturnsThis = false;       // the native's value is dropped and this returned
  int32_t Before = 0;             // instructions up to and including the NativeCall
  int32_t Instructions = 0;       // Before and the instructions after it: the whole run
  uint32_t MemberSlots = 0;       // one past the highest member slot read (0: none)
  uint32_t NativeCallOffset = 0;  // byte offsets of the NativeCall
  uint32_t AfterOffset = 0;       // and of the instruction after it
  // The instructions after the NativeCall: Ret, or Pop; PushThis; Ret.
  static constexpr int32_t InstructionsAfter(bool returnsThis) { return returnsThis ? 3 : 1; }
};

// A destructor whose whole body hands a member of this to one native when it is set and
// then clears it:
//   if (_m) native(_m); _m = null;
// The kernel's Array frees its element list so; the machine may do the same without a
// process when the native is the list's (ListDestructor.h).
struct TMemberFree {
  TNativeFunction* Native = nullptr;  // nullptr when the block is not such a body
  int32_t Slot = -1;                  // the member's slot
};

// The stepping form of a block that runs once (TCodeBlock::RunsOnce: the page initialiser's
// functions, of which each run takes the path of one placement) costs the same for any length
// of code; nothing is written per instruction:
// - Entry 0 is of the form Code at offset 0: a call that enters a block by its first entry
//   runs the block's first instruction.
// - Entries 1 and 2 are of the form Step, which runs the instruction at the loop's ip. A code
//   handler leaves ip on the next instruction (a jump's target, a return point) before it
//   goes on to the next entry; Step goes back to entry 1 before running its instruction, so
//   that step lands on entry 2, a Step again.
// - EntryAt gives entry 1 for every ip (WordMask 0): jumps, returns and resumed processes go
//   on through a Step with their ip.
// Nothing in the form depends on what has run, so nested runs of the block share it soundly.
inline constexpr size_t kSteppingEntries = 3;

struct TExecForm {
  std::vector<TExecEntry> Entries;
  // The entry of the instruction that starts at each code word, -1 inside instructions.
  std::vector<int32_t> EntryOfWord;
  // Masks the word index of EntryAt: all ones, or 0 in a stepping form, whose EntryOfWord has
  // one element (every instruction has the same entry).
  size_t WordMask = ~size_t{0};
  const uint8_t* CodeBase = nullptr;
  size_t CodeSize = 0;
  // A form this one replaced; kept until the block dies.
  TExecFormPtr Replaced;
  // The block as a forwarding body, when it is one.
  TForwardCall Forward;
  // The block as a destructor that frees a member, when it is one.
  TMemberFree MemberFree;

  // The entry of the instruction at `ip` (an instruction start inside the block).
  const TExecEntry* EntryAt(const uint8_t* ip) const {
    return Entries.data() + EntryOfWord[(static_cast<size_t>(ip - CodeBase) >> 2) & WordMask];
  }
  const uint8_t* CodeAt(const TExecEntry* e) const { return CodeBase + e->Offset; }
};

// Translates a checked block. `handlers` has kExecOpCount addresses, by TExecOp; without it
// the entries have no handlers (for looking at the forms chosen). With `hosts` the native
// calls are resolved once: the native functions a block calls live as long as the method
// tables of its class, which outlive the block. A block that runs once (TCodeBlock::RunsOnce)
// gets a stepping form (kSteppingEntries entries, whatever its length): its instructions run
// from their code words one after the other.
TExecFormPtr BuildExecForm(const TCodeBlock& block, const void* const* handlers = nullptr,
                           const THostRegistry* hosts = nullptr);

// Retires the block's execution form after its code changed: the form is kept, unused, until
// the block dies, since a running instruction loop may still hold it.
void RetireExecForm(const TCodeBlock& block);

// The native function of a NativeCall entry.
inline TNativeFunction* NativeOf(const TExecEntry& e) {
  TNativeFunction* f;
  std::memcpy(&f, &e.C, sizeof f);
  return f;
}

// The name of a form ("TestVV_LK"), for tests and diagnostics.
const char* ExecFormName(int form);

}  // namespace kelvo
