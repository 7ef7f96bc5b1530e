// The instruction loop: its hot state, its dispatch, and the handlers of three tiers.
//
// The loop runs a code block through its execution form (ExecForm.h): one entry per
// instruction with its operands decoded, fused forms for the sequences the compiler emits
// most, and a handler per form reached by one indirect jump (computed goto). The hot state
// (operand stack top, current entry, frame, this cell, remaining budget) lives in locals and
// is written back to the process (SYNC) before anything that may look at it (natives, object
// and string creation, calls out of the loop, errors).
//
// This file holds the frame: the helpers, the state, the macros the handlers share and the
// dispatch on the opcode word (X_Code). The handlers are in three fragments, included inside
// Execute() so that all of them are labels of one function and share its locals:
// - InterpreterCodeHandlers.inc, tier 1: every instruction run from its code words. That
//   path does what the instruction says in every case and raises every run-time error.
// - InterpreterEntryHandlers.inc, tier 2: the entries of single instructions, with fast
//   paths for the common kinds of operands, and the call and return paths.
// - InterpreterFusedHandlers.inc, tier 3: the fused forms.
// The fast paths of tiers 2 and 3 hand everything else (other kinds of values, errors, a
// budget that does not cover a fused form) to tier 1 before changing any state. Errors are
// therefore raised by the code handlers, or by the call and return paths after they have set
// the instruction pointer, so a failing process keeps the IP and stack of the failing
// instruction. All tiers compute with the rules of Arithmetic.h.
//
// Safety: code blocks are checked before they first run (CodeCheck.h), so instructions are
// complete and jumps land on instructions. What the check cannot see is verified here at low
// cost: pushes against the stack limit, pops and operand reads against the frame's operand
// stack, local indexes against the frame's locals, and object operands through the host
// registry with their kind.
#include <bit>
#include <cstring>
#include <new>
#include <string>

#include "code/Instructions.h"
#include "platform/ShiftJis.h"
#include "values/ScriptError.h"
#include "vm/Arithmetic.h"
#include "vm/CodeCheck.h"
#include "vm/Conversions.h"
#include "vm/ElementList.h"
#include "vm/ExecForm.h"
#include "vm/ForwardCall.h"
#include "vm/HostAccess.h"
#include "vm/Interpreter.h"
#include "platform/Texts.h"
#include "vm/Process.h"
#include "vm/StackCells.h"
#include "vm/Strings.h"
#include "vm/ValueEncoding.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

static_assert(std::endian::native == std::endian::little, "code words are read in place");

namespace {

inline int32_t Word(const uint8_t* ip, int k) {
  int32_t w;
  std::memcpy(&w, ip + 4 * k, 4);
  return w;
}
// The length in bytes of an instruction of fixed length, as the instruction table gives it:
// how far a code handler moves ip past its instruction.
// (Kept by hand: this clang-format does not know requires-clauses.)
// clang-format off
template <TOpcode kOp>
  requires(kInstructions[kOp].length != 0)
inline constexpr uint32_t kLengthOf = kInstructions[kOp].length;
// clang-format on

// The cache words of the name lookups are written back into the code block.
inline void StoreWord(const uint8_t* ip, int k, int32_t w) {
  std::memcpy(const_cast<uint8_t*>(ip) + 4 * k, &w, 4);
}

[[noreturn]] void NotObjectForMember(const TVirtualMachine& vm, const TScriptValue& v,
                                     const std::string& name) {
  throw EScriptError(Say(TText::NotObjectForMember, ValToText(vm, v), name));
}
[[noreturn]] void NotObjectForCall(const TVirtualMachine& vm, const TScriptValue& v,
                                   const std::string& name) {
  throw EScriptError(Say(TText::NotObjectForMethod, ValToText(vm, v), name));
}
[[noreturn]] void NativeNotCallable(const TFunction* f) {
  throw EScriptError(Say(TText::NativeNotCallable, f->GetName()));
}
[[noreturn]] void NotAnArray() { throw EScriptError(Say(TText::NotArrayAfterIn)); }

TFunction* FunctionOperand(const TVirtualMachine& vm, int32_t handle) {
  THostObject* h = vm.Hosts().Find(static_cast<uint32_t>(handle));
  if (!h || h->HostKind() != THostKind::Function) ThrowMalformedCode();
  return static_cast<TFunction*>(h);
}
TRTTI* ClassOperand(const TVirtualMachine& vm, int32_t handle) {
  THostObject* h = vm.Hosts().Find(static_cast<uint32_t>(handle));
  if (!h || h->HostKind() != THostKind::Class) ThrowMalformedCode();
  return static_cast<TRTTI*>(h);
}

// Keeps the debugger's step allowance over nested work (object and string creation may run
// destructors in processes of their own).
struct TBudgetKeeper {
  explicit TBudgetKeeper(TRunState& rs) : budget(rs.GlobalBudget), saved(rs.GlobalBudget) {}
  ~TBudgetKeeper() { budget = saved; }
  int32_t& budget;
  int32_t saved;
};

// ---- Helpers of the entry forms ----

// A value a fast path may store into a variable: countable, and not a pointer.
inline bool Storable(const TScriptValue& v) { return v.Tag != vkRef && Countable(v); }

// A constant operand's cell.
inline TScriptValue ConstCell(uint8_t tag, int32_t payload) {
  TScriptValue v;
  v.Tag = tag;
  v.Raw = static_cast<uint32_t>(payload);
  return v;
}

[[gnu::noinline]] uint8_t ValueOutcome(const TVirtualMachine& vm, TScriptValue a, TScriptValue b) {
  const float d = ValCompare(vm, a, b);
  return d < 0 ? kLess : d == 0 ? kEqual : d > 0 ? kGreater : kUnordered;
}

// The outcome bit of comparing a with b by the rules of the compare instructions
// (ValCompare); two integers compare by their wrapped 32-bit difference. Two numbers of which
// one is a float compare by the sign of their difference, which a double gives exactly as
// ValCompare's does: it is 0 only for equal values, and NaN for NaN and for two infinities of
// one sign.
// Inlined into every test form: a call there costs the integer loops more than the test.
[[gnu::always_inline]] inline uint8_t CompareOutcome(const TVirtualMachine& vm,
                                                     const TScriptValue& a, const TScriptValue& b) {
  if (a.Tag == vkInt && b.Tag == vkInt) {
    const int32_t d = IntDifference(a.Int, b.Int);
    return d < 0 ? kLess : d == 0 ? kEqual : kGreater;
  }
  if (IsNumber(a) && IsNumber(b)) {
    const double d = (a.Tag == vkInt ? double(a.Int) : double(a.Float)) -
                     (b.Tag == vkInt ? double(b.Int) : double(b.Float));
    return d < 0 ? kLess : d == 0 ? kEqual : d > 0 ? kGreater : kUnordered;
  }
  return ValueOutcome(vm, a, b);
}

// The most cells an entry pushes (ThisAddK: this, and the argument through the constant's
// push): the room every entry checks for.
constexpr int32_t kEntryPushes = 3;

// The fused forms name their operation by kAdd, kSub and kMul.
using enum TArithOp;

// The execution form of a block, built on first use; checks the block first when it has
// not been checked since it last changed.
const TExecForm* FormOf(const TCodeBlock& block, const void* const* handlers,
                        const THostRegistry& hosts) {
  if (block.CheckState != TCodeBlock::TCheckState::Sound || !block.Exec) {
    CheckCode(block);
    if (!block.Exec) block.Exec = BuildExecForm(block, handlers, &hosts);
  }
  return block.Exec.get();
}

}  // namespace

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"

void Execute(TProcess* p) {
  TVirtualMachine& vm = p->Vm();
  TRunState& rs = vm.RunState();
  TFrame* frame = p->Frame;
  if (!frame) {
    p->Budget = 0;  // nothing to run
    return;
  }
  TScriptValue* sp = p->SP;
  const uint8_t* ip = p->IP;
  TScriptValue* thisCell = p->ThisCell;
  TScriptValue* opTop = frame->OperandTop();
  TScriptValue* const limit = p->StackLimit();
  // The entries' one room check: at or above this line, any entry may push all it pushes.
  TScriptValue* const roomLine = limit + kEntryPushes;
  TScriptValue* const stackBase = p->StackBase();
  int32_t budget = p->Budget;
  const TExecForm* xf = nullptr;
  const TExecEntry* pc = nullptr;
  // The call path's operands.
  TNormalFunction* callee = nullptr;
  int32_t callArgs = 0;

  static const void* const kCodeLabels[kOpcodeCount] = {
#define KELVO_LABEL(name, number, length, text, form) &&C_##name,
      KELVO_INSTRUCTIONS(KELVO_LABEL)
#undef KELVO_LABEL
  };
  static const void* const kFormLabels[kExecOpCount] = {
#define KELVO_FORM_LABEL(name) &&X_##name,
      KELVO_EXEC_FORMS(KELVO_FORM_LABEL)
#undef KELVO_FORM_LABEL
  };

  // ---- State ----
#define SYNC() (p->SP = sp, p->IP = ip, p->Budget = budget)
// After anything that may have suspended or halted the process (natives, nested runs).
#define RELOAD_BUDGET() (budget = p->Budget)
#define RELOAD_FRAME()                             \
  do {                                             \
    sp = p->SP;                                    \
    ip = p->IP;                                    \
    frame = p->Frame;                              \
    thisCell = p->ThisCell;                        \
    opTop = frame ? frame->OperandTop() : nullptr; \
  } while (0)
#define LOCAL0() (reinterpret_cast<TScriptValue*>(frame) - 1)

  // ---- Dispatch of the entries (tiers 2 and 3) ----
#define GO() goto * pc->Handler
#define NEXT(n) \
  do {          \
    pc += (n);  \
    GO();       \
  } while (0)
// Takes the entry's instructions from the budget; when it does not cover them, the entry's
// first instruction runs alone from its code words. (Subtracting first and testing the sign
// is one subtraction and one branch; the budget is a slice's, far from the least integer.)
#define SPAN(n)                                    \
  constexpr int32_t span_ = (n);                   \
  [[maybe_unused]] const TExecEntry* const e = pc; \
  if ((budget -= span_) < 0) [[unlikely]] {        \
    budget += span_;                               \
    goto X_Code;                                   \
  }                                                \
  static_assert(true)
// Leaves the fast path before any change: the entry's first instruction runs alone.
#define BAIL()       \
  do {               \
    budget += span_; \
    goto X_Code;     \
  } while (0)
// The end of a test form at entry t (ExecForm.h): on with the entry `span` further when the
// outcome is in its Mask, else its jump, which keeps the comparison's result when the form
// ends in Jump_And or Jump_Or (the form has checked room for one push).
#define TEST_NEXT(t, outcome, span)                                                              \
  do {                                                                                           \
    if ((outcome) & (t)->Mask) NEXT(span);                                                       \
    if ((t)->D != kJumpKeepsNothing) *--sp = FloatValue((t)->D == kJumpKeepsTrue ? 1.0f : 0.0f); \
    NEXT((t)->C);                                                                                \
  } while (0)
#define NEED_X(n)                    \
  if (sp + (n) > opTop) [[unlikely]] \
  BAIL()
// Room for k pushes: each push of the instructions checks the limit first. Every entry
// compares with the same line, the room of the entry that pushes most: one comparison with a
// value that stays put. Nearer the limit than that, entries run their instructions one by
// one from the code words, which check each push.
#define ROOM_X(k)                                                      \
  static_assert((k) <= kEntryPushes, "kEntryPushes covers the entry"); \
  if (sp < roomLine) [[unlikely]]                                      \
  BAIL()

  // Operand fetches of the fused forms, by kind (K constant, L local, A argument, M member of
  // this; see TOperandKind): CHECK bails out when the variable is not there, VALUE is then
  // its cell (a constant's is made from the entry). FETCH declares `name` with the value.
#define CHECK_K(E, f)
#define CHECK_L(E, f) \
  if (static_cast<uint32_t>((E)->f) >= static_cast<uint32_t>(frame->LocalCount)) BAIL()
#define CHECK_A(E, f) \
  if (static_cast<uint32_t>((E)->f) >= static_cast<uint32_t>(frame->ArgCount)) BAIL()
#define CHECK_M(E, f)                                                 \
  if (thisCell->Tag != vkObject || !thisCell->Object ||               \
      static_cast<uint32_t>((E)->f) >= thisCell->Object->MemberCount) \
  BAIL()
#define VALUE_K(E, f) ConstCell((E)->Tag, (E)->f)
#define VALUE_L(E, f) (LOCAL0()[-(E)->f])
#define VALUE_A(E, f) (thisCell[-1 - (E)->f])
#define VALUE_M(E, f) (thisCell->Object->Members()[(E)->f])
#define FETCH(K, name, E, f) \
  CHECK_##K(E, f);           \
  const TScriptValue name = VALUE_##K(E, f)
#define TARGET_L(ptr, E, f)                                                              \
  if (static_cast<uint32_t>((E)->f) >= static_cast<uint32_t>(frame->LocalCount)) BAIL(); \
  ptr = LOCAL0() - (E)->f
#define TARGET_M(ptr, E, f)                                           \
  if (thisCell->Tag != vkObject || !thisCell->Object ||               \
      static_cast<uint32_t>((E)->f) >= thisCell->Object->MemberCount) \
    BAIL();                                                           \
  ptr = thisCell->Object->Members() + (E)->f

  // The method an SCall or DCall entry E calls on `receiver`, into callee: a bytecode method
  // of an object, else BAIL.
#define FIND_SCALLEE(E, receiver)                                     \
  do {                                                                \
    const TScriptValue& r_ = (receiver);                              \
    if (r_.Tag != vkObject || !r_.Object) BAIL();                     \
    const TRTTI* cls = r_.Object->Class;                              \
    if (static_cast<uint32_t>((E)->B) >= cls->Methods.size()) BAIL(); \
    TFunction* f = cls->Methods[(E)->B];                              \
    if (f->IsNative()) BAIL();                                        \
    callee = static_cast<TNormalFunction*>(f);                        \
  } while (0)
#define FIND_DCALLEE(E, receiver)                                       \
  do {                                                                  \
    const TScriptValue& r_ = (receiver);                                \
    if (r_.Tag != vkObject || !r_.Object) BAIL();                       \
    const TRTTI* cls = r_.Object->Class;                                \
    const uint8_t* code = xf->CodeAt(E);                                \
    int32_t hint = Word(code, 3);                                       \
    TFunction* f;                                                       \
    if (hint >= 0 && static_cast<size_t>(hint) < cls->Methods.size() && \
        cls->Methods[hint]->Name == (E)->B) {                           \
      f = cls->Methods[hint];                                           \
    } else {                                                            \
      f = cls->FindMethod((E)->B, hint);                                \
      StoreWord(code, 3, hint);                                         \
      if (!f) BAIL();                                                   \
    }                                                                   \
    if (f->IsNative()) BAIL();                                          \
    callee = static_cast<TNormalFunction*>(f);                          \
  } while (0)

  // ---- The code handlers (tier 1): operand checks that raise, and where to go on ----
#define NEED(n)                      \
  if (sp + (n) > opTop) [[unlikely]] \
  ThrowMalformedCode()
#define ROOM()                  \
  if (sp <= limit) [[unlikely]] \
  ThrowStackOverflow()
#define COUNT_OK(n)                              \
  if ((n) < 0 || sp + (n) >= opTop) [[unlikely]] \
  ThrowMalformedCode()
// After a code handler: the next instruction's entry (code handlers are reached from the
// entry of their instruction).
#define CODE_NEXT() \
  do {              \
    ++pc;           \
    GO();           \
  } while (0)
// After a code handler that jumped: the entry of the new ip.
#define CODE_JUMP()       \
  do {                    \
    pc = xf->EntryAt(ip); \
    GO();                 \
  } while (0)
// A call made by the process functions; then on in the callee's form.
#define CODE_CALL(n, function, returnIP)                \
  do {                                                  \
    SYNC();                                             \
    EnterCall(p, (n), (function), (returnIP));          \
    RELOAD_FRAME();                                     \
    xf = FormOf(*frame->Code, kFormLabels, vm.Hosts()); \
    pc = xf->EntryAt(ip);                               \
    GO();                                               \
  } while (0)

  try {
    xf = FormOf(*frame->Code, kFormLabels, vm.Hosts());
    pc = xf->EntryAt(ip);
    GO();

    // The entry form Code, and every fast path that gives up: the instruction at the entry
    // runs alone from its code words, through the handler of its opcode.
  X_Code:
    ip = xf->CodeAt(pc);
  code_at_ip:
    if (budget <= 0) goto done;
    --budget;
    {
      const uint32_t op = static_cast<uint32_t>(Word(ip, 0));
      if (op >= static_cast<uint32_t>(kOpcodeCount)) goto invalid;
      goto* kCodeLabels[op];
    }

    // The entry form Step of a block that runs once: the instruction at ip runs from its code
    // words, and its handler's step to the next entry lands on the other Step (ExecForm.h).
  X_Step:
    pc = xf->Entries.data() + 1;
    goto code_at_ip;

    // Tier 1: any instruction from its code words, the definition of what it does.
#include "vm/InterpreterCodeHandlers.inc"

    // Tier 2: entries of one instruction each, operands decoded; the call and return paths.
#include "vm/InterpreterEntryHandlers.inc"

    // Tier 3: fused forms, a common sequence of instructions in one step.
#include "vm/InterpreterFusedHandlers.inc"

  done:
    SYNC();
  } catch (...) {
    SYNC();
    throw;
  }

#undef SYNC
#undef RELOAD_BUDGET
#undef RELOAD_FRAME
#undef LOCAL0
#undef GO
#undef NEXT
#undef SPAN
#undef BAIL
#undef TEST_NEXT
#undef NEED_X
#undef ROOM_X
#undef CHECK_K
#undef CHECK_L
#undef CHECK_A
#undef CHECK_M
#undef VALUE_K
#undef VALUE_L
#undef VALUE_A
#undef VALUE_M
#undef FETCH
#undef TARGET_L
#undef TARGET_M
#undef FIND_SCALLEE
#undef FIND_DCALLEE
#undef NEED
#undef ROOM
#undef COUNT_OK
#undef CODE_NEXT
#undef CODE_JUMP
#undef CODE_CALL
}

#pragma GCC diagnostic pop

}  // namespace kelvo
