// Calls of forwarding methods without a frame (ForwardCall.h).
//
// The call's cells are the native's: with the receiver's cell as the native's result cell,
// the method's arguments move down below the operands it adds (this, members, constants),
// so that the native finds its arguments where the method would have pushed them, and its
// value lands where the method's return would put it. While the native runs, the call keeps
// a unit of the receiver of its own (the native may store over the receiver's cell), and the
// process's top is the native's lowest argument, so that whatever walks the stack meanwhile
// (the collector, a release of the whole stack) sees every cell of the call.
//
// A native with a direct entry (TDirectNative), called from a body that hands it one member of
// this and the arguments, moves nothing (DirectForward): it reads the member in the
// receiver and the arguments where the call left them, and only the call's unit of the
// receiver is counted. The member is then not held by a cell of the call, so an object member
// always takes the general way (CallForward).
#include "vm/ForwardCall.h"

#include <exception>
#include <new>
#include <utility>

#include "vm/Function.h"
#include "vm/Process.h"
#include "vm/StackCells.h"

namespace kelvo {

// Where the caller goes on, as the method's frame records it: the entry after the call
// (a call is never a block's last instruction) and its code.
const uint8_t* ForwardReturnPlace(const TProcess& p, int32_t callEntry) {
  const TExecForm& caller = *p.Frame->Code->Exec;
  return caller.CodeAt(caller.Entries.data() + callEntry + 1);
}

namespace {

// The error of the native that raised, until the instruction loop raises it again.
thread_local std::exception_ptr forwardedError;

// Whether the stack below `sp` has the room the method's own path needs: its frame, its
// locals, this and the native's `nativeArgs` arguments.
// (Counted in bytes: the stack block's cells are contiguous, and sp is never below its base.)
bool RoomForForwarding(const TProcess& p, const TNormalFunction& callee, const TScriptValue* sp,
                       int32_t nativeArgs) {
  const size_t room =
      (TFrame::kCells + 1 + nativeArgs + TProcess::kPushSlack + callee.LocalNames.Names().size()) *
      sizeof(TScriptValue);
  return static_cast<size_t>(reinterpret_cast<const char*>(sp) -
                             reinterpret_cast<const char*>(p.StackBase())) >= room;
}

// Makes the frame the call would have made, with the method standing at the instruction at
// `offset` and `top` its only operand: the state of the method's own path at that point.
// The call's cells must hold the receiver and the arguments as the call left them.
void EnterMethod(TProcess& p, TNormalFunction& callee, TScriptValue* callSp, int32_t argCount,
                 const uint8_t* returnIP, int32_t returnEntry, TScriptValue top, uint32_t offset) {
  const TCodeBlock& code = *callee.Code;
  TScriptValue* const thisCell = callSp + argCount;
  const int32_t locals = callee.LocalNames.Count();
  const TExecForm& caller = *p.Frame->Code->Exec;  // the form ForwardReturnPlace found returnIP in
  const TExecEntry* const returnAt = caller.Entries.data() + returnEntry;
  auto* frame = new (callSp - TFrame::kCells)
      TFrame{&callee, &code, returnIP, thisCell, p.Frame, argCount, locals, &caller, returnAt};
  TScriptValue* local0 = frame->Local0();
  for (int32_t k = 0; k < locals; ++k) ClearCell(local0[-k]);  // dead stack: no release
  TScriptValue* const sp = frame->OperandTop() - 1;
  *sp = top;
  p.SP = sp;
  p.IP = code.Code.data() + offset;
  p.Frame = frame;
  p.ThisCell = thisCell;
}

// After the native (returned or raised): the `operands` cells laid below the arguments for it
// go, the arguments move back above them, the receiver's cell gets the call's unit of the
// receiver back, and the native's value becomes the method's operand, at the instruction at
// `offset`.
[[gnu::noinline]] void LeaveInMethod(TProcess& p, TNormalFunction& callee, int32_t operands,
                                     TScriptValue* callSp, int32_t argCount, TInstance* self,
                                     int32_t callEntry, uint32_t offset) {
  TScriptValue* const thisCell = callSp + argCount;
  ReleaseCells(thisCell - operands, thisCell);
  for (int32_t i = argCount - 1; operands > 0 && i >= 0; --i) {
    callSp[i] = callSp[i - operands];
    ClearCell(callSp[i - operands]);
  }
  const TScriptValue value = *thisCell;
  const TScriptValue receiver = UncountedObjectValue(self);  // with the call's unit
  if (p.StackReleased) {
    // The process was freed by its own native: every cell is released already.
    Release(receiver);
    ClearCell(*thisCell);
  } else {
    *thisCell = receiver;
  }
  EnterMethod(p, callee, callSp, argCount, ForwardReturnPlace(p, callEntry), callEntry + 1, value,
              offset);
}

// Runs the native; its error is kept for RethrowForwardedError. Apart, so that the call path
// keeps no handler of its own.
[[gnu::noinline]] bool RunNative(TNativeFunction& native, TScriptValue& result, int32_t n) {
  try {
    native.Call(result, n);
    return true;
  } catch (...) {
    forwardedError = std::current_exception();
    return false;
  }
}

// The rest of a forwarded call once its native has run (`returned`: without raising), with
// `placed` operands laid below the arguments for it, for a body that returns this or the
// native's value (`returnsThis`: fw.ReturnsThis, which the direct paths know when they are
// chosen). Returned: the method's value is the top (p.SP); p.IP still stands at the call.
[[gnu::always_inline]] inline TForwardOutcome Returning(TProcess& p, TNormalFunction& callee,
                                                        const TForwardCall& fw, bool returnsThis,
                                                        TScriptValue* callSp, int32_t argCount,
                                                        int32_t placed, TInstance* self,
                                                        int32_t callEntry, bool returned) {
  TScriptValue* const thisCell = callSp + argCount;
  if (!returned) {
    LeaveInMethod(p, callee, placed, callSp, argCount, self, callEntry, fw.NativeCallOffset);
    return TForwardOutcome::Raised;
  }
  // A native that suspended, halted (freeing the process halts it too) or spent the budget
  // leaves the process inside the method, and so does a value whose release (the method's
  // Pop) could raise.
  const int32_t after = TForwardCall::InstructionsAfter(returnsThis);
  if (p.Budget < after || (returnsThis && !Countable(*thisCell))) {
    LeaveInMethod(p, callee, placed, callSp, argCount, self, callEntry, fw.AfterOffset);
    return TForwardOutcome::Entered;
  }
  p.Budget -= after;
  // What the method's NativeCall and Ret release: the arguments, which are dead from here on,
  // and the operands laid below them.
  if (placed == 0) {
    for (int32_t i = 0; i < argCount; ++i) DropObjectCell(callSp[i]);
  } else {
    ReleaseCells(thisCell - placed - argCount, thisCell);
  }
  if (returnsThis) {
    Release(*thisCell);  // Pop; then this, with the call's unit, is the value
    *thisCell = UncountedObjectValue(self);
  } else {
    Release(UncountedObjectValue(self));  // the call's unit; the native's value stays
  }
  p.SP = thisCell;
  return TForwardOutcome::Returned;
}

// The call, for any body (kShape < 0) or for a body whose one operand is a member of this,
// called with kShape arguments (TForwardCall::OneMember): the same steps, which the compiler
// unrolls for the second kind. The native gets its operands laid below the arguments, which
// move down for them.
template <int32_t kShape>
[[gnu::noinline]] TForwardOutcome Forward(TProcess& p, TNormalFunction& callee,
                                          const TForwardCall& fw, int32_t argCount,
                                          int32_t callEntry) {
  constexpr bool kOneMember = kShape >= 0;
  if constexpr (kOneMember) argCount = kShape;
  TScriptValue* const callSp = p.SP;
  TScriptValue* const thisCell = callSp + argCount;
  TInstance* const self = thisCell->Object;  // the call instructions checked for an object
  const int32_t operands = kOneMember ? 1 : fw.OperandCount;
  const int32_t n = operands + argCount;
  if (p.Budget < fw.Instructions || fw.Native->ReadsFrame || fw.MemberSlots > self->MemberCount ||
      self->RefCount <= 0 || !RoomForForwarding(p, callee, callSp, n))
    return TForwardOutcome::NotTaken;
  for (int32_t i = 0; i < argCount; ++i)
    if (!Countable(callSp[i])) return TForwardOutcome::NotTaken;

  ++self->RefCount;  // the call's unit
  if (operands > 0) {
    for (int32_t i = 0; i < argCount; ++i) callSp[i - operands] = callSp[i];
    for (int32_t k = 0; k < operands; ++k) {
      const TForwardCall::TOperand& o = fw.Operands[k];
      TScriptValue& cell = thisCell[-1 - k];
      if (kOneMember || o.Kind == TForwardCall::faMember) {
        cell = self->Members()[o.Value];
        AddRef(cell);
      } else if (o.Kind == TForwardCall::faThis) {
        cell = UncountedObjectValue(self);
        ++self->RefCount;
      } else {
        cell.Tag = o.Tag;
        cell.Raw = static_cast<uint32_t>(o.Value);
      }
    }
  }
  p.SP = thisCell - n;
  p.Budget -= fw.Before;
  const bool returned = RunNative(*fw.Native, *thisCell, n);
  const TForwardOutcome outcome = Returning(p, callee, fw, fw.ReturnsThis, callSp, argCount,
                                            operands, self, callEntry, returned);
  if (outcome == TForwardOutcome::Returned) p.IP = ForwardReturnPlace(p, callEntry);
  return outcome;
}

// The call of a body that hands one member of this and its kArgs arguments to the native's
// direct entry, and returns the native's value or this (kReturnsThis): the native reads the
// member in the receiver and the arguments where the call left them, so nothing is moved, and
// only the call's unit of the receiver is counted. What can be decided for the body is decided
// once, when its form is built (PlanDirectForward); what remains is checked here.
template <int32_t kArgs, bool kReturnsThis>
TForwardOutcome DirectForward(TProcess& p, TNormalFunction& callee, const TForwardCall& fw,
                              int32_t argCount, int32_t callEntry) {
  if (argCount != kArgs) return TForwardOutcome::NotTaken;  // before the receiver is read
  TScriptValue* const callSp = p.SP;
  TScriptValue* const thisCell = callSp + kArgs;
  TInstance* const self = thisCell->Object;  // the call instructions checked for an object
  const TDirectNative direct = fw.Direct;
  if (p.Budget < fw.Instructions || fw.Native->Direct != direct ||
      fw.MemberSlots > self->MemberCount || self->RefCount <= 0)
    return TForwardOutcome::NotTaken;
  const TScriptValue first = self->Members()[fw.Operands[0].Value];
  if (first.Tag == vkObject || !RoomForForwarding(p, callee, callSp, 1 + kArgs))
    return TForwardOutcome::NotTaken;
  for (int32_t i = 0; i < kArgs; ++i)
    if (!Countable(callSp[i])) return TForwardOutcome::NotTaken;

  ++self->RefCount;  // the call's unit: the native may store over the receiver's cell
  p.Budget -= fw.Before;
  bool returned = true;
  try {
    direct(p.Vm(), *thisCell, first);
  } catch (...) {
    forwardedError = std::current_exception();
    returned = false;
  }
  return Returning(p, callee, fw, kReturnsThis, callSp, kArgs, 0, self, callEntry, returned);
}

template <int32_t kArgs>
TDirectForwardPath DirectPath(bool returnsThis) {
  return returnsThis ? &DirectForward<kArgs, true> : &DirectForward<kArgs, false>;
}

}  // namespace

TForwardOutcome CallForward(TProcess& p, TNormalFunction& callee, int32_t argCount,
                            int32_t callEntry) {
  const TForwardCall& fw = callee.Code->Exec->Forward;
  if (argCount != fw.Params) return TForwardOutcome::NotTaken;
  static_assert(TForwardCall::kMaxShapedParams == 2);
  if (fw.OneMember) {
    switch (argCount) {
      case 0:
        return Forward<0>(p, callee, fw, argCount, callEntry);
      case 1:
        return Forward<1>(p, callee, fw, argCount, callEntry);
      case 2:
        return Forward<2>(p, callee, fw, argCount, callEntry);
    }
  }
  return Forward<-1>(p, callee, fw, argCount, callEntry);
}

void PlanDirectForward(TForwardCall& fw) {
  const TNativeFunction* native = fw.Native;
  if (!fw.OneMember || !native || !native->Direct || native->ReadsFrame ||
      fw.Params + 1 < native->MinArgs)
    return;
  fw.Direct = native->Direct;
  static_assert(TForwardCall::kMaxShapedParams == 2);
  switch (fw.Params) {
    case 0:
      fw.DirectPath = DirectPath<0>(fw.ReturnsThis);
      break;
    case 1:
      fw.DirectPath = DirectPath<1>(fw.ReturnsThis);
      break;
    default:
      fw.DirectPath = DirectPath<2>(fw.ReturnsThis);
      break;
  }
}

void RethrowForwardedError() {
  std::exception_ptr error = std::exchange(forwardedError, nullptr);
  std::rethrow_exception(error);
}

}  // namespace kelvo
