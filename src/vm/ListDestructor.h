#pragma once
// The destructor of an array run without a process of its own.
//
// The kernel's Array frees its element list in its destructor (`if (_x) native_free(_x);
// _x = null;`). Run as a process, that is a process made, run for a dozen instructions and
// freed for every array dropped. Nothing of that process can be seen when the destructor is
// this one: it calls no script, cannot suspend, and with a sound list cannot fail. So the
// machine does its work directly: the elements released in order, the list freed, the member
// cleared, and the handle the process would have held taken and given back, so that later
// host handles stay the same.
//
// Where the process could be seen, the destructor still runs as one: while the debugger's step
// allowance is counted (the step may stop inside the destructor), when processes are nested
// as deep as they may go (the process would end with its error), for a member that is neither
// null nor a live list, and for an element whose release would fail (the error is reported
// with the destructor's place; the elements before it are released first, as the native
// would have).
#include "vm/VirtualMachine.h"

namespace kelvo {

class TNativeFunction;

class TListDestructor {
 public:
  explicit TListDestructor(TVirtualMachine& vm);

  // Does the work of the instance's destructor when it is the list-freeing one and nothing
  // of a process could be seen; false when the destructor must run as a process.
  bool TryRun(TInstance& inst);

 private:
  TVirtualMachine& vm_;
  int32_t freeSymbol_;  // "native_free"
  // The list's native last found bound to its callback (asking costs more than the rest).
  const TNativeFunction* boundFree_ = nullptr;
};

}  // namespace kelvo
