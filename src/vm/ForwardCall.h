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
// with a direct entry is called through its direct path: the native reads the member in the
// receiver and the arguments where the call left them, and the instruction loop goes on at
// the entry after the call. Everything else goes through CallForward.
#include <cstdint>

#include "vm/ExecForm.h"

namespace kelvo {

class TNormalFunction;
class TProcess;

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

// Chooses the direct path of a forwarding body (TForwardCall::Direct and DirectPath): for a
// body that hands one member of this (no object reference) and its arguments to a native
// with a direct entry, which does not read the frame and gets the arguments it needs. The
// path, called as fw.DirectPath(p, callee, fw, argCount, callEntry) for a call of the body
// with argCount arguments above its receiver on the top of the process's stack (p.SP), made
// by the entry callEntry, the call instruction's budget taken (p.Budget), makes the same
// checks and charges as the method's own path, and what it returns is:
// - Returned: the method ran to its return; its value is the top (p.SP) and the budget is
//   charged. p.IP still stands at the call: the caller goes on at the entry after it.
// - NotTaken: nothing changed (also when the native no longer has the entry seen here).
// - Entered, Raised: as CallForward.
void PlanDirectForward(TForwardCall& fw);
// Where the caller goes on after the forwarded call made by entry callEntry: the entry after
// it in the caller's form.
const uint8_t* ForwardReturnPlace(const TProcess& p, int32_t callEntry);

}  // namespace kelvo
