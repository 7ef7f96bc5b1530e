// The instruction loop.
//
// The loop runs a code block through its execution form (ExecForm.h): one entry per
// instruction with its operands decoded, fused forms for the sequences the compiler emits
// most, and a handler per form reached by one indirect jump. The hot state (operand stack
// top, current entry, frame, this cell, remaining budget) lives in locals and is written back
// to the process before anything that may look at it (natives, object and string creation,
// calls out of the loop, errors).
//
// Every instruction can also run from its code words ("code" handlers below, reached through
// the entry form Code). That path does what the instruction says in every case; the entry
// forms only add fast paths for the common cases and hand everything else (other kinds of
// values, errors, a budget that does not cover a fused form) to it, before changing any
// state. Errors are therefore raised by the code handlers, or by the call and return paths
// after they have set the instruction pointer, so a failing process keeps the IP and stack of
// the failing instruction.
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
#include "vm/HostAccess.h"
#include "vm/Interpreter.h"
#include "vm/Process.h"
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
// The cache words of the name lookups are written back into the code block.
inline void StoreWord(const uint8_t* ip, int k, int32_t w) {
  std::memcpy(const_cast<uint8_t*>(ip) + 4 * k, &w, 4);
}

[[noreturn]] void Malformed() { throw EScriptError(SJ("異常な命令が入っています")); }

[[noreturn]] void NotObjectForMember(const TVirtualMachine& vm, const TScriptValue& v,
                                     const std::string& name) {
  throw EScriptError(ValToText(vm, v) + SJ("はオブジェクトではないため、メンバ変数") + name +
                     SJ("を参照できません"));
}
[[noreturn]] void NotObjectForCall(const TVirtualMachine& vm, const TScriptValue& v,
                                   const std::string& name) {
  throw EScriptError(ValToText(vm, v) + SJ("はオブジェクトではないため、メソッド") + name +
                     SJ("を呼び出せません"));
}
[[noreturn]] void NativeNotCallable(const TFunction* f) {
  throw EScriptError(SJ("Native関数") + f->GetName() + SJ("は呼び出せません"));
}
[[noreturn]] void NotAnArray() { throw EScriptError(SJ("inの後ろの値が配列でありません")); }

TFunction* FunctionOperand(const TVirtualMachine& vm, int32_t handle) {
  THostObject* h = vm.Hosts().Find(static_cast<uint32_t>(handle));
  if (!h || h->HostKind() != THostKind::Function) Malformed();
  return static_cast<TFunction*>(h);
}
TRTTI* ClassOperand(const TVirtualMachine& vm, int32_t handle) {
  THostObject* h = vm.Hosts().Find(static_cast<uint32_t>(handle));
  if (!h || h->HostKind() != THostKind::Class) Malformed();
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

// Releases and clears the cells [from, to).
void DropCells(TScriptValue* from, TScriptValue* to) {
  for (TScriptValue* cell = from; cell < to; ++cell) {
    TScriptValue old = *cell;
    ClearCell(*cell);
    Release(old);
  }
}

inline bool IsNum(const TScriptValue& v) { return v.Tag == vkInt || v.Tag == vkFloat; }

inline long double Wide(const TScriptValue& v) {
  return v.Tag == vkInt ? static_cast<long double>(v.Int) : static_cast<long double>(v.Float);
}

// The compound assignments: B combined into the target t of the pointer (B's unit is taken).
template <bool kSubtract>
void CombineInto(TScriptValue& t, const TScriptValue& b) {
  const bool bNum = b.Tag == vkInt || b.Tag == vkFloat;
  switch (t.Tag) {
    case vkInt:
      if (b.Tag == vkInt) {
        const uint32_t x = static_cast<uint32_t>(t.Int), y = static_cast<uint32_t>(b.Int);
        t.Int = static_cast<int32_t>(kSubtract ? x - y : x + y);
      } else if (b.Tag == vkFloat) {
        t = FloatValue(static_cast<float>(kSubtract ? Wide(t) - Wide(b) : Wide(t) + Wide(b)));
      } else {
        Release(b);
      }
      return;
    case vkFloat:
      if (bNum)
        t.Float = static_cast<float>(kSubtract ? Wide(t) - Wide(b) : Wide(t) + Wide(b));
      else
        Release(b);
      return;
    case vkObject: Release(b); return;
    default:
      // A null, pointer or host target takes B itself (its unit moves in), for += and -=.
      if (b.Tag == vkRef) Malformed();
      t = b;
      return;
  }
}

// ---- Helpers of the entry forms ----

// A value whose count the fast paths may take and give back: anything but an object
// reference, or a reference to a live record that cells hold (count above 0). Releasing such
// a value once can neither raise nor leave a count below 0.
inline bool Countable(const TScriptValue& v) {
  return v.Tag != vkObject || (v.Object && v.Object->RefCount > 0);
}
// A value a fast path may store into a variable: countable, and not a pointer.
inline bool Storable(const TScriptValue& v) { return v.Tag != vkRef && Countable(v); }

// A constant operand's cell.
inline TScriptValue ConstCell(uint8_t tag, int32_t payload) {
  TScriptValue v;
  v.Tag = tag;
  v.Raw = static_cast<uint32_t>(payload);
  return v;
}

[[gnu::noinline]] uint8_t ValueOutcome(const TVirtualMachine& vm, TScriptValue a,
                                       TScriptValue b) {
  const float d = ValCompare(vm, a, b);
  return d < 0 ? kLess : d == 0 ? kEqual : d > 0 ? kGreater : kUnordered;
}

// The outcome bit of comparing a with b by the rules of the compare instructions
// (ValCompare); two integers compare by their wrapped 32-bit difference.
inline uint8_t CompareOutcome(const TVirtualMachine& vm, const TScriptValue& a,
                              const TScriptValue& b) {
  if (a.Tag == vkInt && b.Tag == vkInt) {
    const int32_t d =
        static_cast<int32_t>(static_cast<uint32_t>(a.Int) - static_cast<uint32_t>(b.Int));
    return d < 0 ? kLess : d == 0 ? kEqual : kGreater;
  }
  return ValueOutcome(vm, a, b);
}

enum TArith { kAdd, kSub, kMul };

// a op b for two numbers (at least one a float) by the rules of ValAdd, ValSub and ValMul.
template <TArith kOp>
inline TScriptValue FloatArith(const TScriptValue& a, const TScriptValue& b) {
  const long double x = Wide(a), y = Wide(b);
  return FloatValue(static_cast<float>(kOp == kAdd ? x + y : kOp == kSub ? x - y : x * y));
}
template <TArith kOp>
inline int32_t IntArith(int32_t a, int32_t b) {
  const uint32_t x = static_cast<uint32_t>(a), y = static_cast<uint32_t>(b);
  return static_cast<int32_t>(kOp == kAdd ? x + y : kOp == kSub ? x - y : x * y);
}

// The execution form of a block, built on first use; checks the block first when it has
// not been checked since it last changed.
const TExecForm* FormOf(const TCodeBlock& block, const void* const* handlers,
                        const THostRegistry& hosts) {
  if (block.CheckState != 1 || !block.Exec) {
    CheckCode(block);
    if (!block.Exec) block.Exec = BuildExecForm(block, handlers, &hosts);
  }
  return block.Exec.get();
}

// The caller's entry to go on with after a return to `ip`.
inline const TExecEntry* ReturnEntryOf(const TExecForm* form, const TFrame* frame,
                                       const uint8_t* ip) {
  const int32_t k = frame->ReturnEntry;
  if (k >= 0 && static_cast<size_t>(k) < form->Entries.size()) {
    const TExecEntry* e = form->Entries.data() + k;
    if (form->CodeAt(e) == ip) return e;
  }
  return form->EntryAt(ip);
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
#define RELOAD_FRAME()                        \
  do {                                        \
    sp = p->SP;                               \
    ip = p->IP;                               \
    frame = p->Frame;                         \
    thisCell = p->ThisCell;                   \
    opTop = frame ? frame->OperandTop() : nullptr; \
  } while (0)
#define LOCAL0() (reinterpret_cast<TScriptValue*>(frame) - 1)

  // ---- Entry dispatch ----
#define GO() goto* pc->Handler
#define NEXT(n) \
  do {          \
    pc += (n);  \
    GO();       \
  } while (0)
// Takes the entry's instructions from the budget; when it does not cover them, the entry's
// first instruction runs alone from its code words.
#define SPAN(n)                                   \
  constexpr int32_t span_ = (n);                  \
  [[maybe_unused]] const TExecEntry* const e = pc; \
  if (budget < span_) [[unlikely]] goto X_Code;   \
  budget -= span_
// Leaves the fast path before any change: the entry's first instruction runs alone.
#define BAIL()             \
  do {                     \
    budget += span_;       \
    goto X_Code;           \
  } while (0)
#define NEED_X(n) \
  if (sp + (n) > opTop) [[unlikely]] BAIL()
// Room for k pushes: each push of the instructions checks the limit first.
#define ROOM_X(k) \
  if (sp < limit + (k)) [[unlikely]] BAIL()

  // Operand fetches, by kind: CHECK bails out when the variable is not there, VALUE is then
  // its cell (a constant's is made from the entry). FETCH declares `name` with the value.
#define CHECK_K(E, f)
#define CHECK_L(E, f) \
  if (static_cast<uint32_t>((E)->f) >= static_cast<uint32_t>(frame->LocalCount)) BAIL()
#define CHECK_A(E, f) \
  if (static_cast<uint32_t>((E)->f) >= static_cast<uint32_t>(frame->ArgCount)) BAIL()
#define CHECK_M(E, f)                                                         \
  if (thisCell->Tag != vkObject || !thisCell->Object ||                       \
      static_cast<uint32_t>((E)->f) >= thisCell->Object->MemberCount)         \
  BAIL()
#define VALUE_K(E, f) ConstCell((E)->Tag, (E)->f)
#define VALUE_L(E, f) (LOCAL0()[-(E)->f])
#define VALUE_A(E, f) (thisCell[-1 - (E)->f])
#define VALUE_M(E, f) (thisCell->Object->Members()[(E)->f])
#define FETCH(K, name, E, f) \
  CHECK_##K(E, f);           \
  const TScriptValue name = VALUE_##K(E, f)
#define TARGET_L(ptr, E, f)                                                           \
  if (static_cast<uint32_t>((E)->f) >= static_cast<uint32_t>(frame->LocalCount)) BAIL(); \
  ptr = LOCAL0() - (E)->f
#define TARGET_M(ptr, E, f)                                                  \
  if (thisCell->Tag != vkObject || !thisCell->Object ||                      \
      static_cast<uint32_t>((E)->f) >= thisCell->Object->MemberCount)        \
    BAIL();                                                                  \
  ptr = thisCell->Object->Members() + (E)->f

  // ---- Code-word dispatch ----
#define NEED(n) \
  if (sp + (n) > opTop) [[unlikely]] Malformed()
#define ROOM() \
  if (sp <= limit) [[unlikely]] ThrowStackOverflow()
#define COUNT_OK(n) \
  if ((n) < 0 || sp + (n) >= opTop) [[unlikely]] Malformed()
// After a code handler: the next instruction's entry (code handlers are reached from the
// entry of their instruction).
#define CODE_NEXT() \
  do {              \
    ++pc;           \
    GO();           \
  } while (0)
// After a code handler that jumped: the entry of the new ip.
#define CODE_JUMP()              \
  do {                           \
    pc = xf->EntryAt(ip);        \
    GO();                        \
  } while (0)
// A call made by the process functions; then on in the callee's form.
#define CODE_CALL(n, function, returnIP)            \
  do {                                              \
    SYNC();                                         \
    EnterCall(p, (n), (function), (returnIP));      \
    RELOAD_FRAME();                                 \
    xf = FormOf(*frame->Code, kFormLabels, vm.Hosts());         \
    pc = xf->EntryAt(ip);                           \
    GO();                                           \
  } while (0)

  try {
    xf = FormOf(*frame->Code, kFormLabels, vm.Hosts());
    pc = xf->EntryAt(ip);
    GO();

    // ================= One instruction from its code words =================
  X_Code:
    ip = xf->CodeAt(pc);
    if (budget <= 0) goto done;
    --budget;
    {
      const uint32_t op = static_cast<uint32_t>(Word(ip, 0));
      if (op >= static_cast<uint32_t>(kOpcodeCount)) goto invalid;
      goto* kCodeLabels[op];
    }

  C_Op_Pop: {
    NEED(1);
    TScriptValue v = *sp++;
    Release(v);
    ip += 4;
    CODE_NEXT();
  }
  C_Op_Push: {
    ROOM();
    TScriptValue v;
    const uint8_t tag = ip[4];
    if (tag <= vkFloat && !(ip[5] | ip[6] | ip[7])) {
      v.Tag = tag;
      if (tag) v.Int = Word(ip, 2);
    } else {
      v = DecodeValue(vm, ip + 4);
      AddRef(v);  // an object operand is counted like every stack cell
    }
    *--sp = v;
    ip += 12;
    CODE_NEXT();
  }
  C_Op_PushString: {
    ROOM();
    const int32_t n = Word(ip, 1);
    const char* text = reinterpret_cast<const char*>(ip + 8);
    SYNC();
    TInstance* s;
    {
      TBudgetKeeper keep(rs);
      s = NewString(vm, std::string_view(text, strnlen(text, static_cast<size_t>(n))));
    }
    RELOAD_BUDGET();
    *--sp = UncountedObjectValue(s);
    AddRef(*sp);
    ip += 8 + n;
    CODE_NEXT();
  }
  C_Op_PushThis: {
    ROOM();
    *--sp = *thisCell;
    AddRef(*sp);
    ip += 4;
    CODE_NEXT();
  }
  C_Op_SMemberValPtr: {
    NEED(1);
    const int32_t slot = Word(ip, 1);
    const TScriptValue obj = *sp;
    if (obj.Tag != vkObject || !obj.Object) NotObjectForMember(vm, obj, std::to_string(slot));
    *sp = RefValue(&TRTTI::MemberAt(*obj.Object, slot));
    Release(obj);
    ip += 8;
    CODE_NEXT();
  }
  C_Op_DMemberValPtr: {
    NEED(1);
    const int32_t symbol = Word(ip, 1);
    const TScriptValue obj = *sp;
    if (obj.Tag != vkObject || !obj.Object)
      NotObjectForMember(vm, obj, vm.Symbols().SymbolText(symbol));
    int32_t hint = Word(ip, 2);
    TScriptValue& member = TRTTI::MemberCell(*obj.Object, symbol, hint);
    StoreWord(ip, 2, hint);
    *sp = RefValue(&member);
    Release(obj);
    ip += 12;
    CODE_NEXT();
  }
  C_Op_LocalValPtr: {
    ROOM();
    const int32_t index = Word(ip, 1);
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(frame->LocalCount))
      throw EListIndexError(index);
    *--sp = RefValue(frame->Local0() - index);
    ip += 8;
    CODE_NEXT();
  }
  C_Op_ArgValPtr: {
    ROOM();
    const int32_t index = Word(ip, 1);
    TScriptValue* target;
    if (static_cast<uint32_t>(index) < static_cast<uint32_t>(frame->ArgCount)) {
      target = thisCell - 1 - index;
    } else {
      SetNull(rs.MissingArgCell);
      target = &rs.MissingArgCell;
    }
    *--sp = RefValue(target);
    ip += 8;
    CODE_NEXT();
  }
  C_Op_PushThis_SMemberValPtr: {
    ROOM();
    const int32_t slot = Word(ip, 2);
    if (thisCell->Tag != vkObject || !thisCell->Object)
      NotObjectForMember(vm, *thisCell, std::to_string(slot));
    TScriptValue* member = &TRTTI::MemberAt(*thisCell->Object, slot);
    *--sp = RefValue(member);
    ip += 12;
    CODE_NEXT();
  }
  C_Op_PushThis_SMemberValPtr_Deref: {
    ROOM();
    const int32_t slot = Word(ip, 2);
    if (thisCell->Tag != vkObject || !thisCell->Object)
      NotObjectForMember(vm, *thisCell, std::to_string(slot));
    const TScriptValue v = TRTTI::MemberAt(*thisCell->Object, slot);
    *--sp = v;
    AddRef(v);
    ip += 16;
    CODE_NEXT();
  }
  C_Op_DMemberValPtr_Deref: {
    NEED(1);
    const int32_t symbol = Word(ip, 1);
    const TScriptValue obj = *sp;
    if (obj.Tag != vkObject || !obj.Object)
      NotObjectForMember(vm, obj, vm.Symbols().SymbolText(symbol));
    int32_t hint = Word(ip, 2);
    const TScriptValue v = TRTTI::MemberCell(*obj.Object, symbol, hint);
    StoreWord(ip, 2, hint);
    *sp = v;
    AddRef(v);
    Release(obj);
    ip += 16;
    CODE_NEXT();
  }
  C_Op_LocalValPtr_Deref: {
    ROOM();
    const int32_t index = Word(ip, 1);
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(frame->LocalCount))
      throw EListIndexError(index);
    const TScriptValue v = frame->Local0()[-index];
    *--sp = v;
    AddRef(v);
    ip += 12;
    CODE_NEXT();
  }
  C_Op_ArgValPtr_Deref: {
    ROOM();
    const int32_t index = Word(ip, 1);
    TScriptValue v;
    if (static_cast<uint32_t>(index) < static_cast<uint32_t>(frame->ArgCount)) v = thisCell[-1 - index];
    *--sp = v;
    AddRef(v);
    ip += 12;
    CODE_NEXT();
  }
  C_Op_Push_Deref: {
    ROOM();
    TScriptValue v = DecodeValue(vm, ip + 4);
    if (v.Tag == vkRef) v = *v.Ref;
    *--sp = v;
    AddRef(v);
    ip += 16;
    CODE_NEXT();
  }
  C_Op_DCall: {
    const int32_t n = Word(ip, 1);
    COUNT_OK(n);
    const int32_t symbol = Word(ip, 2);
    const TScriptValue& receiver = sp[n];
    if (receiver.Tag != vkObject || !receiver.Object)
      NotObjectForCall(vm, receiver, vm.Symbols().SymbolText(symbol));
    int32_t hint = Word(ip, 3);
    TFunction* f = receiver.Object->Class->FindMethod(symbol, hint);
    StoreWord(ip, 3, hint);
    if (!f)
      throw EScriptError(SJ("メソッド") + vm.Symbols().SymbolText(symbol) + SJ("は定義されていません"));
    if (f->IsNative()) NativeNotCallable(f);
    CODE_CALL(n, static_cast<TNormalFunction*>(f), ip + 16);
  }
  C_Op_SCall: {
    const int32_t n = Word(ip, 1);
    COUNT_OK(n);
    const int32_t index = Word(ip, 2);
    const TScriptValue& receiver = sp[n];
    if (receiver.Tag != vkObject || !receiver.Object)
      NotObjectForCall(vm, receiver, std::to_string(index));
    TFunction* f = receiver.Object->Class->MethodAt(index);
    if (f->IsNative()) NativeNotCallable(f);
    CODE_CALL(n, static_cast<TNormalFunction*>(f), ip + 12);
  }
  C_Op_SuperCall: {
    const int32_t n = Word(ip, 1);
    COUNT_OK(n);
    TFunction* f = FunctionOperand(vm, Word(ip, 2));
    if (f->IsNative()) NativeNotCallable(f);
    CODE_CALL(n, static_cast<TNormalFunction*>(f), ip + 12);
  }
  C_Op_NativeCall: {
    const int32_t n = Word(ip, 1);
    COUNT_OK(n);
    TFunction* f = FunctionOperand(vm, Word(ip, 2));
    if (!f->IsNative()) Malformed();
    TScriptValue* result = sp + n;
    // The arguments stay in their cells below the result cell while the callback runs.
    p->SP = result;
    p->IP = ip;
    p->Budget = budget;
    try {
      static_cast<TNativeFunction*>(f)->Call(*result, n);
    } catch (...) {
      RELOAD_BUDGET();
      DropCells(sp, result);
      sp = result;
      throw;
    }
    RELOAD_BUDGET();
    DropCells(sp, result);
    sp = result;
    ip += 12;
    CODE_NEXT();
  }
  C_Op_Constructor: {
    const int32_t n = Word(ip, 1);
    COUNT_OK(n);
    TRTTI* cls = ClassOperand(vm, Word(ip, 2));
    TScriptValue* receiver = sp + n;
    SYNC();
    TInstance* inst;
    {
      TBudgetKeeper keep(rs);
      inst = cls->NewInstance();
    }
    RELOAD_BUDGET();
    SetObject(*receiver, inst);  // the placeholder holds no reference: count 1
    TFunction* ctor = cls->ConstructorOf();
    if (!ctor) {
      // No constructor: the new object is the value, the arguments are dropped.
      DropCells(sp, receiver);
      sp = receiver;
      ip += 12;
      CODE_NEXT();
    }
    CODE_CALL(n, static_cast<TNormalFunction*>(ctor), ip + 12);
  }

#define KELVO_ARITH(label, fn, intExpr)                                     \
  label : {                                                                 \
    NEED(2);                                                                \
    TScriptValue& a = sp[1];                                                \
    TScriptValue& b = sp[0];                                                \
    if (a.Tag == vkInt && b.Tag == vkInt) {                                 \
      const uint32_t x = static_cast<uint32_t>(a.Int);                      \
      const uint32_t y = static_cast<uint32_t>(b.Int);                      \
      a.Int = static_cast<int32_t>(intExpr);                                \
    } else {                                                                \
      SYNC();                                                               \
      fn(vm, a, b);                                                         \
      RELOAD_BUDGET();                                                      \
    }                                                                       \
    ++sp;                                                                   \
    ip += 4;                                                                \
    CODE_NEXT();                                                            \
  }
  C_Op_Add: {
    NEED(2);
    TScriptValue& a = sp[1];
    TScriptValue& b = sp[0];
    if (a.Tag == vkInt && b.Tag == vkInt) {
      a.Int = static_cast<int32_t>(static_cast<uint32_t>(a.Int) + static_cast<uint32_t>(b.Int));
    } else {
      SYNC();
      if (a.Tag == vkObject) {
        TBudgetKeeper keep(rs);
        ValAdd(vm, a, b);
      } else {
        ValAdd(vm, a, b);
      }
      RELOAD_BUDGET();
    }
    ++sp;
    ip += 4;
    CODE_NEXT();
  }
    KELVO_ARITH(C_Op_Sub, ValSub, x - y)
    KELVO_ARITH(C_Op_Mul, ValMul, x * y)
  C_Op_Div: {
    NEED(2);
    SYNC();
    ValDiv(vm, sp[1], sp[0]);
    ++sp;
    ip += 4;
    CODE_NEXT();
  }
  C_Op_Mod: {
    NEED(2);
    SYNC();
    ValMod(vm, sp[1], sp[0]);
    ++sp;
    ip += 4;
    CODE_NEXT();
  }
#undef KELVO_ARITH

#define KELVO_COMPARE(label, test)                                                        \
  label : {                                                                               \
    NEED(2);                                                                              \
    const TScriptValue a = sp[1];                                                         \
    const TScriptValue b = sp[0];                                                         \
    float d;                                                                              \
    if (a.Tag == vkInt && b.Tag == vkInt) {                                               \
      /* ValCompare's rule for two integers: the wrapped 32-bit difference */             \
      d = static_cast<float>(                                                             \
          static_cast<int32_t>(static_cast<uint32_t>(a.Int) - static_cast<uint32_t>(b.Int))); \
      ++sp;                                                                               \
    } else {                                                                              \
      ClearCell(sp[0]);                                                                   \
      ClearCell(sp[1]);                                                                   \
      ++sp;                                                                               \
      Release(a);                                                                         \
      Release(b);                                                                         \
      d = ValCompare(vm, a, b);                                                           \
    }                                                                                     \
    *sp = FloatValue((test) ? 1.0f : 0.0f);                                               \
    ip += 4;                                                                              \
    CODE_NEXT();                                                                          \
  }
    KELVO_COMPARE(C_Op_GT, d > 0)
    KELVO_COMPARE(C_Op_GTE, d >= 0)
    KELVO_COMPARE(C_Op_LT, d < 0)
    KELVO_COMPARE(C_Op_LTE, d <= 0)
    KELVO_COMPARE(C_Op_EQ, d == 0)
    KELVO_COMPARE(C_Op_NEQ, d != 0)
#undef KELVO_COMPARE

  C_Op_And:
  C_Op_Or: {
    ip += 4;
    CODE_NEXT();
  }
  C_Op_Is: {
    NEED(1);
    TRTTI* cls = ClassOperand(vm, Word(ip, 1));
    const TScriptValue old = *sp;
    *sp = IntValue(ValIsA(old, cls));
    Release(old);
    ip += 8;
    CODE_NEXT();
  }
  C_Op_Not: {
    NEED(1);
    const TScriptValue old = *sp;
    *sp = IntValue(ValIsTrue(old) ? 0 : 1);
    Release(old);
    ip += 4;
    CODE_NEXT();
  }
  C_Op_Neg: {
    NEED(1);
    ValNeg(*sp);
    ip += 4;
    CODE_NEXT();
  }
  C_Op_Subst: {
    NEED(2);
    TScriptValue& a = sp[1];
    const TScriptValue b = sp[0];
    if (a.Tag != vkRef || b.Tag == vkRef) Malformed();
    TScriptValue* target = a.Ref;
    const TScriptValue old = *target;
    *target = b;  // B's unit moves into the target
    a = b;        // the value of the assignment, one more unit
    AddRef(b);
    ++sp;
    Release(old);
    ip += 4;
    CODE_NEXT();
  }
  C_Op_AddSubst:
  C_Op_SubSubst: {
    NEED(2);
    if (sp[1].Tag != vkRef) Malformed();
    const TScriptValue b = sp[0];
    ClearCell(sp[0]);
    ++sp;
    if (Word(ip, 0) == Op_SubSubst) CombineInto<true>(*sp->Ref, b);
    else CombineInto<false>(*sp->Ref, b);
    ip += 4;
    CODE_NEXT();
  }
  C_Op_Deref: {
    NEED(1);
    if (sp->Tag == vkRef) {
      *sp = *sp->Ref;
      AddRef(*sp);
    }
    ip += 4;
    CODE_NEXT();
  }
  C_Op_Jump: {
    ip += Word(ip, 1);
    CODE_JUMP();
  }
  C_Op_JumpZero: {
    NEED(1);
    const TScriptValue v = *sp;
    ClearCell(*sp);
    ++sp;
    const bool truth = ValIsTrue(v);
    Release(v);
    ip += truth ? 8 : Word(ip, 1);
    CODE_JUMP();
  }
  C_Op_Jump_And: {
    NEED(1);
    if (!ValIsTrue(*sp)) {
      ip += Word(ip, 1);
    } else {
      const TScriptValue v = *sp;
      ClearCell(*sp);
      ++sp;
      Release(v);
      ip += 8;
    }
    CODE_JUMP();
  }
  C_Op_Jump_Or: {
    NEED(1);
    if (ValIsTrue(*sp)) {
      ip += Word(ip, 1);
    } else {
      const TScriptValue v = *sp;
      ClearCell(*sp);
      ++sp;
      Release(v);
      ip += 8;
    }
    CODE_JUMP();
  }
  C_Op_Ret: {
    SYNC();
    ReturnFromCall(p);
    RELOAD_FRAME();
    RELOAD_BUDGET();
    if (!frame) goto done;
    xf = FormOf(*frame->Code, kFormLabels, vm.Hosts());
    pc = xf->EntryAt(ip);
    GO();
  }
  C_Op_InitForIn: {
    NEED(2);
    const TScriptValue x = *sp;
    if (x.Tag != vkObject || !x.Object || !rs.ArrayClass ||
        !x.Object->Class->IsSubclassOf(rs.ArrayClass))
      NotAnArray();
    const TScriptValue list = TRTTI::MemberAt(*x.Object, rs.ArrayListSlot);
    ROOM();
    *--sp = list;  // not counted: the list is a host reference
    *--sp = IntValue(0);
    ip += 4;
    CODE_NEXT();
  }
  C_Op_DoForIn: {
    NEED(4);
    const int32_t i = ValToInt(sp[0]);
    TElementList* list = HostIf<TElementList>(vm.Hosts(), sp[1]);
    if (!list) NotAnArray();
    if (sp[3].Tag != vkRef) Malformed();
    if (i >= 0 && static_cast<size_t>(i) < list->Count()) {
      CopyVal(*sp[3].Ref, list->At(i));
      SetInt(sp[0], i + 1);
      ip += 8;
    } else {
      ip += Word(ip, 1);
    }
    CODE_JUMP();
  }
  C_Op_ClearForIn: {
    NEED(4);
    const TScriptValue collection = sp[2];
    const TScriptValue pointer = sp[3];
    for (int k = 0; k < 4; ++k) ClearCell(sp[k]);
    sp += 4;
    Release(collection);
    Release(pointer);
    ip += 4;
    CODE_NEXT();
  }
  C_Op_Point: {
    p->Point.Words[0] = static_cast<uint32_t>(Word(ip, 1));
    p->Point.Words[1] = static_cast<uint32_t>(Word(ip, 2));
    p->Point.Words[2] = static_cast<uint32_t>(Word(ip, 3));
    ip += 16;
    CODE_NEXT();
  }
  C_Op_Halt: {
    SYNC();
    Halt(p);  // IP stays at the Op_Halt
    RELOAD_BUDGET();
    goto done;
  }
  invalid:
    // The check refuses blocks with invalid opcodes; one met anyway (code changed behind
    // the check's back) ends the process: it could never get past it.
    Malformed();

    // ================= Entries: single instructions =================
  X_Pop: {
    SPAN(1);
    NEED_X(1);
    if (sp->Tag == vkObject) BAIL();  // releasing is the code handler's
    ++sp;
    NEXT(1);
  }
  X_PushConst: {
    SPAN(1);
    ROOM_X(1);
    *--sp = VALUE_K(e, B);
    NEXT(1);
  }
  X_PushThis: {
    SPAN(1);
    ROOM_X(1);
    *--sp = *thisCell;
    AddRef(*sp);
    NEXT(1);
  }
  X_LocalPtr: {
    SPAN(1);
    ROOM_X(1);
    TScriptValue* target;
    TARGET_L(target, e, A);
    *--sp = RefValue(target);
    NEXT(1);
  }
  X_MemberPtr: {
    SPAN(1);
    ROOM_X(1);
    TScriptValue* target;
    TARGET_M(target, e, A);
    *--sp = RefValue(target);
    NEXT(1);
  }
  X_Local: {
    SPAN(1);
    ROOM_X(1);
    FETCH(L, v, e, A);
    *--sp = v;
    AddRef(v);
    NEXT(1);
  }
  X_Arg: {
    SPAN(1);
    ROOM_X(1);
    TScriptValue v;  // a missing argument is null
    if (static_cast<uint32_t>(e->A) < static_cast<uint32_t>(frame->ArgCount)) v = thisCell[-1 - e->A];
    *--sp = v;
    AddRef(v);
    NEXT(1);
  }
  X_Member: {
    SPAN(1);
    ROOM_X(1);
    FETCH(M, v, e, A);
    *--sp = v;
    AddRef(v);
    NEXT(1);
  }
#define KELVO_X_ARITH(name, kOp)                                        \
  X_##name : {                                                          \
    SPAN(1);                                                            \
    NEED_X(2);                                                          \
    if (sp[1].Tag != vkInt || sp[0].Tag != vkInt) BAIL();               \
    sp[1].Int = IntArith<kOp>(sp[1].Int, sp[0].Int);                    \
    ++sp;                                                               \
    NEXT(1);                                                            \
  }
  KELVO_X_ARITH(Add, kAdd)
  KELVO_X_ARITH(Sub, kSub)
  KELVO_X_ARITH(Mul, kMul)
#undef KELVO_X_ARITH
  X_Compare: {
    SPAN(1);
    NEED_X(2);
    if (sp[1].Tag != vkInt || sp[0].Tag != vkInt) BAIL();
    const uint8_t outcome = CompareOutcome(vm, sp[1], sp[0]);
    ++sp;
    *sp = FloatValue((outcome & e->Mask) ? 1.0f : 0.0f);
    NEXT(1);
  }
  X_Jump: {
    SPAN(1);
    NEXT(e->C);
  }
  X_JumpZero: {
    SPAN(1);
    NEED_X(1);
    bool truth;
    if (sp->Tag == vkFloat)
      truth = sp->Float != 0.0f;
    else if (sp->Tag == vkInt)
      truth = sp->Int != 0;
    else
      BAIL();
    ClearCell(*sp);
    ++sp;
    NEXT(truth ? 1 : e->C);
  }
  X_SCall: {
    SPAN(1);
    callArgs = e->A;
    if (callArgs < 0 || sp + callArgs >= opTop) BAIL();
    const TScriptValue& receiver = sp[callArgs];
    if (receiver.Tag != vkObject || !receiver.Object) BAIL();
    const TRTTI* cls = receiver.Object->Class;
    if (static_cast<uint32_t>(e->B) >= cls->Methods.size()) BAIL();
    TFunction* f = cls->Methods[e->B];
    if (f->IsNative()) BAIL();
    callee = static_cast<TNormalFunction*>(f);
    goto call;
  }
  X_DCall: {
    SPAN(1);
    callArgs = e->A;
    if (callArgs < 0 || sp + callArgs >= opTop) BAIL();
    const TScriptValue& receiver = sp[callArgs];
    if (receiver.Tag != vkObject || !receiver.Object) BAIL();
    const TRTTI* cls = receiver.Object->Class;
    const uint8_t* code = xf->CodeAt(e);
    int32_t hint = Word(code, 3);
    TFunction* f;
    if (hint >= 0 && static_cast<size_t>(hint) < cls->Methods.size() &&
        cls->Methods[hint]->Name == e->B) {
      f = cls->Methods[hint];
    } else {
      f = cls->FindMethod(e->B, hint);
      StoreWord(code, 3, hint);
      if (!f) BAIL();
    }
    if (f->IsNative()) BAIL();
    callee = static_cast<TNormalFunction*>(f);
    goto call;
  }
  X_NativeCall: {
    SPAN(1);
    const int32_t n = e->A;
    if (n < 0 || sp + n >= opTop) BAIL();
    TScriptValue* result = sp + n;
    // As the code handler: the arguments stay below the result cell while the callback runs.
    p->SP = result;
    p->IP = xf->CodeAt(e);
    p->Budget = budget;
    try {
      NativeOf(*e)->Call(*result, n);
    } catch (...) {
      ip = p->IP;
      RELOAD_BUDGET();
      DropCells(sp, result);
      sp = result;
      throw;
    }
    RELOAD_BUDGET();
    DropCells(sp, result);
    sp = result;
    NEXT(1);
  }
  call: {
    // A call of `callee` with callArgs arguments from entry pc (its budget already taken).
    // Anything unusual goes to the code handler, which calls through EnterCall.
    constexpr int32_t span_ = 1;
    const TCodeBlock* code = callee->Code.get();
    if (!code || code->CheckState != 1 || !code->Exec) BAIL();
    const int32_t locals = callee->LocalNames.Count();
    if (sp - stackBase < TFrame::kCells + locals + TProcess::kPushSlack) BAIL();
    const uint8_t* returnIP = xf->CodeAt(pc + 1);  // a call is never a block's last instruction
    auto* next = new (sp - TFrame::kCells)
        TFrame{callee,    code,   returnIP, sp + callArgs, frame, callArgs,
               locals, p->Point, static_cast<int32_t>(pc - xf->Entries.data()) + 1};
    TScriptValue* local0 = next->Local0();
    for (int32_t k = 0; k < locals; ++k) ClearCell(local0[-k]);  // dead stack: no release
    thisCell = sp + callArgs;
    frame = next;
    sp = opTop = next->OperandTop();
    p->Frame = frame;
    p->ThisCell = thisCell;
    xf = code->Exec.get();
    pc = xf->Entries.data();
    GO();
  }
  X_Ret: {
    SPAN(1);
    ip = xf->CodeAt(e);
    goto ret;
  }
  ret: {
    // The return of the Ret at ip (its budget already taken); as ReturnFromCall, in place.
    if (sp >= opTop) Malformed();
    const TScriptValue value = *sp;  // moves: no counting
    ClearCell(*sp);
    for (TScriptValue* cell = sp + 1; cell <= LOCAL0(); ++cell) {
      TScriptValue old = *cell;
      ClearCell(*cell);
      Release(old);
    }
    for (TScriptValue* cell = thisCell - frame->ArgCount; cell <= thisCell; ++cell) {
      TScriptValue old = *cell;
      ClearCell(*cell);
      Release(old);
    }
    *thisCell = value;
    sp = thisCell;
    ip = frame->ReturnIP;
    const TFrame* const returning = frame;
    frame = frame->Link;
    p->Frame = frame;
    if (!frame) {
      p->ResultCell = thisCell;
      SYNC();
      Halt(p);
      RELOAD_BUDGET();
      goto done;
    }
    thisCell = frame->ThisRef;
    p->ThisCell = thisCell;
    opTop = frame->OperandTop();
    const TCodeBlock& code = *frame->Code;
    if (code.CheckState == 1 && code.Exec) {
      xf = code.Exec.get();
    } else {
      SYNC();
      xf = FormOf(code, kFormLabels, vm.Hosts());
    }
    pc = ReturnEntryOf(xf, returning, ip);
    GO();
  }

    // ================= Entries: fused forms =================

    // v1 v2 op: the result pushed.
#define KELVO_X_OPVV(K1, K2, name, kOp)                               \
  X_##name##_##K1##K2 : {                                             \
    SPAN(3);                                                          \
    ROOM_X(2);                                                        \
    FETCH(K1, a, e, A);                                               \
    FETCH(K2, b, e, B);                                               \
    if (a.Tag == vkInt && b.Tag == vkInt)                             \
      *--sp = IntValue(IntArith<kOp>(a.Int, b.Int));                  \
    else if (IsNum(a) && IsNum(b))                                    \
      *--sp = FloatArith<kOp>(a, b);                                  \
    else                                                              \
      BAIL();                                                         \
    NEXT(3);                                                          \
  }
#define KELVO_PAIRS(DEF, ...)                                                              \
  DEF(L, K, __VA_ARGS__) DEF(L, L, __VA_ARGS__) DEF(L, A, __VA_ARGS__) DEF(L, M, __VA_ARGS__) \
  DEF(A, K, __VA_ARGS__) DEF(A, L, __VA_ARGS__) DEF(A, A, __VA_ARGS__) DEF(A, M, __VA_ARGS__) \
  DEF(M, K, __VA_ARGS__) DEF(M, L, __VA_ARGS__) DEF(M, A, __VA_ARGS__) DEF(M, M, __VA_ARGS__)
    KELVO_PAIRS(KELVO_X_OPVV, AddVV, kAdd)
    KELVO_PAIRS(KELVO_X_OPVV, SubVV, kSub)
    KELVO_PAIRS(KELVO_X_OPVV, MulVV, kMul)
#undef KELVO_X_OPVV

    // v1 v2 compare JumpZero: the values are pushed and popped again, so their counts do not
    // change; only countable values are taken.
#define KELVO_X_TESTVV(K1, K2, name)                                  \
  X_##name##_##K1##K2 : {                                             \
    SPAN(4);                                                          \
    ROOM_X(2);                                                        \
    FETCH(K1, a, e, A);                                               \
    FETCH(K2, b, e, B);                                               \
    uint8_t outcome;                                                  \
    if (a.Tag == vkInt && b.Tag == vkInt) {                           \
      outcome = CompareOutcome(vm, a, b);                             \
    } else {                                                          \
      if (!Countable(a) || !Countable(b)) BAIL();                     \
      outcome = CompareOutcome(vm, a, b);                             \
    }                                                                 \
    NEXT((outcome & e->Mask) ? 4 : e->C);                             \
  }
    KELVO_PAIRS(KELVO_X_TESTVV, TestVV)
#undef KELVO_X_TESTVV

    // Push k; op: the top combined with a constant.
#define KELVO_X_OPK(name, kOp)                                        \
  X_##name : {                                                        \
    SPAN(2);                                                          \
    NEED_X(1);                                                        \
    ROOM_X(1);                                                        \
    FETCH(K, b, e, B);                                                 \
    TScriptValue& a = *sp;                                            \
    if (a.Tag == vkInt && b.Tag == vkInt)                             \
      a.Int = IntArith<kOp>(a.Int, b.Int);                            \
    else if (IsNum(a))                                                \
      a = FloatArith<kOp>(a, b);                                      \
    else                                                              \
      BAIL();                                                         \
    NEXT(2);                                                          \
  }
    KELVO_X_OPK(AddK, kAdd)
    KELVO_X_OPK(SubK, kSub)
    KELVO_X_OPK(MulK, kMul)
#undef KELVO_X_OPK
  X_DivK: {
    SPAN(2);
    NEED_X(1);
    ROOM_X(1);
    TScriptValue& a = *sp;
    const int32_t y = e->B;
    if (a.Tag != vkInt || e->Tag != vkInt || y == 0 || (a.Int == INT32_MIN && y == -1)) BAIL();
    if (a.Int % y == 0)
      a.Int /= y;
    else
      a = FloatValue(static_cast<float>(static_cast<long double>(a.Int) / y));
    NEXT(2);
  }
  X_ModK: {
    SPAN(2);
    NEED_X(1);
    ROOM_X(1);
    TScriptValue& a = *sp;
    const int32_t y = e->B;
    if (a.Tag != vkInt || e->Tag != vkInt || y == 0 || (a.Int == INT32_MIN && y == -1)) BAIL();
    a.Int %= y;
    NEXT(2);
  }

    // Push k; compare; JumpZero — the top against a constant, and compare; JumpZero.
  X_TestK: {
    SPAN(3);
    NEED_X(1);
    ROOM_X(1);
    FETCH(K, b, e, B);
    const TScriptValue a = *sp;
    if (!Countable(a)) BAIL();
    const uint8_t outcome = CompareOutcome(vm, a, b);
    ClearCell(*sp);
    ++sp;
    Release(a);
    NEXT((outcome & e->Mask) ? 3 : e->C);
  }
  X_Test: {
    SPAN(2);
    NEED_X(2);
    const TScriptValue a = sp[1];
    const TScriptValue b = sp[0];
    if (!Countable(a) || !Countable(b)) BAIL();
    const uint8_t outcome = CompareOutcome(vm, a, b);
    ClearCell(sp[0]);
    ClearCell(sp[1]);
    sp += 2;
    Release(a);
    Release(b);
    NEXT((outcome & e->Mask) ? 2 : e->C);
  }

    // x = v;  (pointer, value; Subst; Pop)
#define KELVO_X_ASSIGN(T, K, name)                                    \
  X_##name##_##T##K : {                                               \
    SPAN(4);                                                          \
    ROOM_X(2);                                                        \
    TScriptValue* target;                                             \
    TARGET_##T(target, e, A);                                         \
    FETCH(K, v, e, B);                                               \
    const TScriptValue old = *target;                                 \
    if (v.Tag > vkFloat || old.Tag > vkFloat) {                       \
      if (!Storable(v) || !Countable(old)) BAIL();                    \
      AddRef(v);                                                      \
      *target = v;                                                    \
      Release(old);                                                   \
    } else {                                                          \
      *target = v;                                                    \
    }                                                                 \
    NEXT(4);                                                          \
  }
#define KELVO_TARGET_VALUES(DEF, ...)                                                      \
  DEF(L, K, __VA_ARGS__) DEF(L, L, __VA_ARGS__) DEF(L, A, __VA_ARGS__) DEF(L, M, __VA_ARGS__) \
  DEF(M, K, __VA_ARGS__) DEF(M, L, __VA_ARGS__) DEF(M, A, __VA_ARGS__) DEF(M, M, __VA_ARGS__)
    KELVO_TARGET_VALUES(KELVO_X_ASSIGN, Assign)
#undef KELVO_X_ASSIGN

    // x += k; x -= k (the constant negated); x += v — numbers only.
#define KELVO_STEP(target, b)                                         \
  if (target->Tag == vkInt && b.Tag == vkInt)                         \
    target->Int = IntArith<kAdd>(target->Int, b.Int);                 \
  else if (IsNum(*target) && IsNum(b))                                \
    CombineInto<false>(*target, b);                                   \
  else                                                                \
    BAIL()
#define KELVO_X_STEPK(T, name, span, afterwards)                      \
  X_##name##_##T : {                                                  \
    SPAN(span);                                                       \
    ROOM_X(2);                                                        \
    TScriptValue* target;                                             \
    TARGET_##T(target, e, A);                                         \
    FETCH(K, b, e, B);                                                 \
    KELVO_STEP(target, b);                                            \
    afterwards;                                                       \
  }
    KELVO_X_STEPK(L, StepK, 4, NEXT(4))
    KELVO_X_STEPK(M, StepK, 4, NEXT(4))
    KELVO_X_STEPK(L, StepKJump, 5, NEXT(e->C))
    KELVO_X_STEPK(M, StepKJump, 5, NEXT(e->C))
#undef KELVO_X_STEPK
#define KELVO_X_ADDTO(T, K, name)                                     \
  X_##name##_##T##K : {                                               \
    SPAN(4);                                                          \
    ROOM_X(2);                                                        \
    TScriptValue* target;                                             \
    TARGET_##T(target, e, A);                                         \
    FETCH(K, b, e, B);                                               \
    KELVO_STEP(target, b);                                            \
    NEXT(4);                                                          \
  }
    KELVO_X_ADDTO(L, L, AddTo)
    KELVO_X_ADDTO(L, A, AddTo)
    KELVO_X_ADDTO(L, M, AddTo)
    KELVO_X_ADDTO(M, L, AddTo)
    KELVO_X_ADDTO(M, A, AddTo)
    KELVO_X_ADDTO(M, M, AddTo)
#undef KELVO_X_ADDTO
  X_AddSubstPop: {
    SPAN(2);
    NEED_X(2);
    if (sp[1].Tag != vkRef) BAIL();
    TScriptValue* target = sp[1].Ref;
    const TScriptValue b = sp[0];
    KELVO_STEP(target, b);
    ClearCell(sp[0]);
    sp += 2;
    NEXT(2);
  }
#undef KELVO_STEP

    // A local's integer step, the Jump back and the loop test on that local, in one: the
    // test entry (at distance D) holds the second operand, the outcome mask and the exit.
#define KELVO_X_LOOP(K)                                               \
  X_Loop_##K : {                                                      \
    SPAN(9);                                                          \
    ROOM_X(2);                                                        \
    TScriptValue* target;                                             \
    TARGET_L(target, e, A);                                           \
    if (target->Tag != vkInt) BAIL();                                 \
    const TExecEntry* const test = e + e->D;                          \
    TScriptValue a = IntValue(IntArith<kAdd>(target->Int, e->B));     \
    FETCH(K, b, test, B);                                            \
    if (b.Tag != vkInt && !Countable(b)) BAIL();                      \
    target->Int = a.Int;                                              \
    const uint8_t outcome = CompareOutcome(vm, a, b);                 \
    pc = test;                                                        \
    NEXT((outcome & test->Mask) ? 4 : test->C);                       \
  }
    KELVO_X_LOOP(K)
    KELVO_X_LOOP(L)
    KELVO_X_LOOP(A)
    KELVO_X_LOOP(M)
#undef KELVO_X_LOOP

    // op; Subst; Pop  (x = a op b; with a and b on the stack) and Subst; Pop.
#define KELVO_X_OPSTORE(name, kOp)                                    \
  X_##name : {                                                        \
    SPAN(3);                                                          \
    NEED_X(3);                                                        \
    const TScriptValue a = sp[1];                                     \
    const TScriptValue b = sp[0];                                     \
    if (sp[2].Tag != vkRef || !IsNum(a) || !IsNum(b)) BAIL();         \
    TScriptValue* target = sp[2].Ref;                                 \
    const TScriptValue old = *target;                                 \
    if (!Countable(old)) BAIL();                                      \
    *target = a.Tag == vkInt && b.Tag == vkInt                        \
                  ? IntValue(IntArith<kOp>(a.Int, b.Int))             \
                  : FloatArith<kOp>(a, b);                            \
    ClearCell(sp[0]);                                                 \
    sp += 3;                                                          \
    Release(old);                                                     \
    NEXT(3);                                                          \
  }
    KELVO_X_OPSTORE(AddStore, kAdd)
    KELVO_X_OPSTORE(SubStore, kSub)
    KELVO_X_OPSTORE(MulStore, kMul)
#undef KELVO_X_OPSTORE
  X_Store: {
    SPAN(2);
    NEED_X(2);
    const TScriptValue b = sp[0];
    if (sp[1].Tag != vkRef || !Storable(b)) BAIL();
    TScriptValue* target = sp[1].Ref;
    const TScriptValue old = *target;
    if (!Countable(old)) BAIL();
    *target = b;  // the stack's unit moves in
    ClearCell(sp[0]);
    sp += 2;
    Release(old);
    NEXT(2);
  }

    // The pointer of a variable and its value (x = x op ...).
#define KELVO_X_PTRVALUE(T, K)                                        \
  X_PtrValue_##T : {                                                  \
    SPAN(2);                                                          \
    ROOM_X(2);                                                        \
    TScriptValue* target;                                             \
    TARGET_##T(target, e, A);                                         \
    sp -= 2;                                                          \
    sp[1] = RefValue(target);                                         \
    sp[0] = *target;                                                  \
    AddRef(sp[0]);                                                    \
    NEXT(2);                                                          \
  }
    KELVO_X_PTRVALUE(L, _)
    KELVO_X_PTRVALUE(M, _)
#undef KELVO_X_PTRVALUE

    // value; Ret
#define KELVO_X_RETV(K)                                               \
  X_RetV_##K : {                                                      \
    SPAN(2);                                                          \
    ROOM_X(1);                                                        \
    FETCH(K, v, e, B);                                               \
    *--sp = v;                                                        \
    AddRef(v);                                                        \
    ip = xf->CodeAt(e + 1);                                           \
    goto ret;                                                         \
  }
    KELVO_X_RETV(K)
    KELVO_X_RETV(L)
    KELVO_X_RETV(A)
    KELVO_X_RETV(M)
#undef KELVO_X_RETV

    // PushThis; value
#define KELVO_X_THISV(K)                                              \
  X_ThisV_##K : {                                                     \
    SPAN(2);                                                          \
    ROOM_X(2);                                                        \
    FETCH(K, v, e, B);                                               \
    sp -= 2;                                                          \
    sp[1] = *thisCell;                                                \
    AddRef(sp[1]);                                                    \
    sp[0] = v;                                                        \
    AddRef(v);                                                        \
    NEXT(2);                                                          \
  }
    KELVO_X_THISV(K)
    KELVO_X_THISV(L)
    KELVO_X_THISV(A)
    KELVO_X_THISV(M)
#undef KELVO_X_THISV

    // PushThis; variable; Push k; Add or Sub — a number.
#define KELVO_X_THISOPK(T, name, kOp)                                 \
  X_##name##_##T : {                                                  \
    SPAN(4);                                                          \
    ROOM_X(3);                                                        \
    FETCH(T, a, e, A);                                               \
    FETCH(K, b, e, B);                                                 \
    TScriptValue r;                                                   \
    if (a.Tag == vkInt && b.Tag == vkInt)                             \
      r = IntValue(IntArith<kOp>(a.Int, b.Int));                      \
    else if (IsNum(a))                                                \
      r = FloatArith<kOp>(a, b);                                      \
    else                                                              \
      BAIL();                                                         \
    sp -= 2;                                                          \
    sp[1] = *thisCell;                                                \
    AddRef(sp[1]);                                                    \
    sp[0] = r;                                                        \
    NEXT(4);                                                          \
  }
    KELVO_X_THISOPK(L, ThisAddK, kAdd)
    KELVO_X_THISOPK(A, ThisAddK, kAdd)
    KELVO_X_THISOPK(M, ThisAddK, kAdd)
    KELVO_X_THISOPK(L, ThisSubK, kSub)
    KELVO_X_THISOPK(A, ThisSubK, kSub)
    KELVO_X_THISOPK(M, ThisSubK, kSub)
#undef KELVO_X_THISOPK

    // op; Ret — two numbers on the stack.
#define KELVO_X_OPRET(name, kOp)                                      \
  X_##name : {                                                        \
    SPAN(2);                                                          \
    NEED_X(2);                                                        \
    TScriptValue& a = sp[1];                                          \
    const TScriptValue& b = sp[0];                                    \
    if (a.Tag == vkInt && b.Tag == vkInt)                             \
      a.Int = IntArith<kOp>(a.Int, b.Int);                            \
    else if (IsNum(a) && IsNum(b))                                    \
      a = FloatArith<kOp>(a, b);                                      \
    else                                                              \
      BAIL();                                                         \
    ++sp;                                                             \
    ip = xf->CodeAt(e + 1);                                           \
    goto ret;                                                         \
  }
    KELVO_X_OPRET(AddRet, kAdd)
    KELVO_X_OPRET(SubRet, kSub)
    KELVO_X_OPRET(MulRet, kMul)
#undef KELVO_X_OPRET
#undef KELVO_PAIRS
#undef KELVO_TARGET_VALUES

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
#undef NEED
#undef ROOM
#undef COUNT_OK
#undef CODE_NEXT
#undef CODE_JUMP
#undef CODE_CALL
}

#pragma GCC diagnostic pop

}  // namespace kelvo
