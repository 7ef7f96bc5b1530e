#pragma once
// The natives of the kernel's hash table classes. The operations are bound on
// AbstractHashTable; each kind's _n_init on LightHashTable and on HashTable. Argument 1 of
// every operation is the table, as the script object holds it; a value that is not a live
// table is a run-time error.
#include "natives/NativeBinding.h"

namespace kelvo {

class TVirtualMachine;

// _n_get, _n_put, _n_startFind, _n_hasNext, _n_nextKey, _n_size, _n_destroy, then _n_gcMark,
// which marks every key and value of the table for the collector (the class's "gc_mark"
// method calls it, as the table's cells live outside the object's members).
TNativeBindings AbstractHashTableNatives(TVirtualMachine& vm);
// _n_init: a new TLightHashtable.
TNativeBindings LightHashTableNatives(TVirtualMachine& vm);
// _n_init: a new THashtable.
TNativeBindings HashTableNatives(TVirtualMachine& vm);

}  // namespace kelvo
