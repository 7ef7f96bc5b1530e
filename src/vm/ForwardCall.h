#pragma once
// Calls of forwarding methods without a frame.
//
// A method whose body only hands values to one native (TForwardCall, ExecForm.h) costs two
// calls, two frames and two returns through the instruction loop when it is called. The call
// path runs its native straight from the call site instead: the native's cells are laid
// right below the call's, the native runs, and the value lands in the receiver's cell as a
// return would leave it. Nothing of this can be seen from the script:
// - It is taken only when the budget covers every instruction of the method, and it takes
//   exactly that many: processes are preempted at the same instructions, and a debugger,
//   which stops only where the budget runs out, never stops inside the method.
// - Whenever the method's own frame would matter, the frame is made where the method would
//   stand, and the method goes on through the instruction loop: when the native raises (the
//   error then stands at the method's NativeCall, with the method in the trace), when it
//   suspends, halts or spends the budget, and when a count is not sound enough for the
//   releases that follow.
// - Natives that look at their calling frame (TNativeFunction::ReadsFrame) are never called
//   this way, nor are calls without room on the stack for the method's frame.
//
// A body that hands one member of this (no object reference) and its arguments to a native
// with a direct entry is called from the instruction loop itself (CallDirectForward), with the
// loop's own top and budget: the native reads the member in the receiver and the arguments
// where the call left them, and the loop goes on at the entry after the call. Everything else
// goes through CallForward.
#include <cstdint>

#include "vm/ExecForm.h"
#include "vm/Function.h"
#include "vm/Process.h"
#include "vm/StackCells.h"

namespace kelvo {

enum class TForwardOutcome {
  NotTaken,  // nothing changed: the call goes the ordinary way
  Returned,  // the value is in the receiver's cell, which is the top, and the process
             // stands after the call; the budget is taken
  Entered,   // the method's frame was made: the process stands inside the method
  Raised,    // as Entered, at the method's NativeCall, whose native raised: the caller
             // takes the process's state and calls RethrowForwardedError
};

// The call of `callee`, whose block is a forwarding body, with argCount arguments above its
// receiver on the top of the process's stack (p.SP), made by the entry callEntry of the
// running block's form, the call instruction's budget taken (p.Budget). The error of a
// native is kept for RethrowForwardedError, so that the instruction loop keeps no handler of
// its own around the call.
TForwardOutcome CallForward(TProcess& p, TNormalFunction& callee, int32_t argCount,
                            int32_t callEntry);
// Raises the error the last native called through CallForward raised.
[[noreturn]] void RethrowForwardedError();

// Whether the stack below `sp` has the room the method's own path needs: its frame, its
// locals, this and the native's `nativeArgs` arguments.
inline bool RoomForForwarding(const TProcess& p, const TNormalFunction& callee,
                              const TScriptValue* sp, int32_t nativeArgs) {
  const int64_t room =
      TFrame::kCells + callee.LocalNames.Count() + 1 + nativeArgs + TProcess::kPushSlack;
  return sp - p.StackBase() >= room;
}

// For a direct call that cannot return at once: makes the method's frame over the call's cells
// (the arguments at callSp), with its receiver's cell given back the call's unit of `self` and
// the native's value as the method's operand, the method standing at the instruction at
// `offset`. `raised`: called inside the handler of
// the native's error, which is kept for RethrowForwardedError.
void EnterAfterDirect(TProcess& p, TNormalFunction& callee, TScriptValue* callSp, int32_t argCount,
                      TInstance* self, int32_t callEntry, uint32_t offset, bool raised);
// Where the caller goes on after the forwarded call made by entry callEntry: the entry after
// it in the caller's form.
const uint8_t* ForwardReturnPlace(const TProcess& p, int32_t callEntry);

// The call of `callee` made by entry callEntry at `ip`, with argCount arguments above the
// receiver at `sp`, `budget` left after the call instruction, when `callee` is a forwarding
// body (fw): taken only for a body that hands one member of this and its arguments to a
// native with a direct entry, with the same checks and charges as the method's own path.
// - Returned: the method ran to its return; sp stands on its value and budget is charged. The
//   process's top, position and budget are those of the call (the loop's own are newer).
// - NotTaken: nothing changed.
// - Entered, Raised: as CallForward, with the process's state in p.
[[gnu::always_inline]] inline TForwardOutcome CallDirectForward(
    TProcess& p, TNormalFunction& callee, const TForwardCall& fw, int32_t argCount,
    TScriptValue*& sp, int32_t& budget, const uint8_t* ip, int32_t callEntry) {
  const TNativeFunction& native = *fw.Native;
  TScriptValue* const thisCell = sp + argCount;
  TInstance* const self = thisCell->Object;  // the call instructions checked for an object
  if (!fw.OneMember || !native.Direct || argCount != fw.Params || native.ReadsFrame ||
      argCount + 1 < native.MinArgs || budget < fw.Instructions ||
      fw.MemberSlots > self->MemberCount || self->RefCount <= 0)
    return TForwardOutcome::NotTaken;
  // The member, an uncounted copy: an object reference would then be held by no cell.
  const TScriptValue first = self->Members()[fw.Operands[0].Value];
  if (first.Tag == vkObject || !RoomForForwarding(p, callee, sp, 1 + argCount))
    return TForwardOutcome::NotTaken;
  for (int32_t i = 0; i < argCount; ++i)
    if (!Countable(sp[i])) return TForwardOutcome::NotTaken;

  ++self->RefCount;  // the call's unit: the native may store over the receiver's cell
  budget -= fw.Before;
  p.SP = sp;  // whatever walks the stack meanwhile sees every cell of the call
  p.IP = ip;
  p.Budget = budget;
  try {
    native.Direct(p.Vm(), *thisCell, first);
  } catch (...) {
    EnterAfterDirect(p, callee, sp, argCount, self, callEntry, fw.NativeCallOffset, true);
    return TForwardOutcome::Raised;
  }
  budget = p.Budget;
  // A native that suspended, halted or spent the budget leaves the process inside the method,
  // and so does a value whose release (the method's Pop) could raise.
  if (budget < fw.After || (fw.ReturnsThis && !Countable(*thisCell))) [[unlikely]] {
    EnterAfterDirect(p, callee, sp, argCount, self, callEntry, fw.AfterOffset, false);
    return TForwardOutcome::Entered;
  }
  budget -= fw.After;
  // What the method's NativeCall and Ret release: its arguments.
  for (int32_t i = 0; i < argCount; ++i) DropObjectCell(sp[i]);
  if (fw.ReturnsThis) {
    Release(*thisCell);  // Pop; then this, with the call's unit, is the value
    *thisCell = UncountedObjectValue(self);
  } else {
    Release(UncountedObjectValue(self));  // the call's unit; the native's value stays
  }
  sp = thisCell;
  return TForwardOutcome::Returned;
}

}  // namespace kelvo
