#pragma once
// The host side of the kernel's three basic classes: classes.lang.Object (process control,
// globals, reflection, collector hooks, random numbers and trigonometry), classes.lang.Array
// (elements in a host element list) and classes.lang.Process (a host process that kernel
// code creates, runs, suspends and ends).
//
// TCoreNatives holds what these natives keep between calls: the 256 key-hold counters of
// getkey and the sine and cosine tables. The random generator behind rnd() belongs to the
// system (the boot's file hash code draws from it too). The binding lists capture it, so it must
// outlive every class they are bound to; it must be destroyed before the resource tree and the
// machine. Processes made by the Process class's native_init and never freed by the script are
// freed when it is destroyed.
//
// Argument 1 of the Array and Process natives must be a live element list or process; any
// other value (a freed one, an integer made into a host reference with TObject, another kind
// of host object) raises a run-time error in the calling process.
#include <array>
#include <cstdint>
#include <unordered_set>

#include "natives/MathNatives.h"
#include "natives/NativeBinding.h"

namespace kelvo {

class TKeyState;
class TResourceTree;
class TScriptRandom;
class TVirtualMachine;

class TCoreNatives {
 public:
  TCoreNatives(TResourceTree& tree, TKeyState& keys, TScriptRandom& random);
  ~TCoreNatives();
  TCoreNatives(const TCoreNatives&) = delete;
  TCoreNatives& operator=(const TCoreNatives&) = delete;

  // print, getkey, suspend, currentProcess, getGlobal, setGlobal,
  // _getClassName, _newInstance, _n_clearAllValues, TObject, native_is, native_gc_mark,
  // _n_refcount, _n_objhandle, breakExec, currentFunc, setMapPat, rnd, sin, cos, angle, dist,
  // trunc, floor, valueOf, _n_initResource, _n_getResource, _inspect, _dynamicInspect; then
  // the player's own _n_objectOf (the object of a handle).
  TNativeBindings ObjectNatives();
  // native_add, _n_insert, native_init, native_get, native_set, native_size, native_free,
  // native_delete, _n_pack.
  TNativeBindings ArrayNatives();
  // native_init, native_exec, native_suspend, native_halted, native_free, native_kill,
  // native_proc_mark.
  TNativeBindings ProcessNatives();

  // The consecutive getkey calls that found the key down (0 … 255).
  int32_t KeyHoldCount(int virtualKey) const { return keyHold_[virtualKey & 0xFF]; }

 private:
  TVirtualMachine& Vm() const;
  // getkey: counts one more consecutive call that finds the key down, or starts over at 0.
  int32_t ReadKey(int32_t virtualKey);

  TResourceTree& tree_;
  TKeyState& keys_;
  TScriptRandom& random_;
  std::array<int32_t, 256> keyHold_{};
  TTrigTables trig_;
  // Host handles of the processes native_init made (stale handles find nothing).
  std::unordered_set<uint32_t> processes_;
};

}  // namespace kelvo
