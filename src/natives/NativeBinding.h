#pragma once
// A class's natives as the host provides them: one row each of name, least number of
// arguments and callback (TNativeBinding, vm/Function.h). Each native library file answers
// one such list per class; the native library hands them to the boot, which binds them by
// name on the kernel classes in the binding table's order. Callbacks read their arguments
// through TNativeArgs, or are made from a body of cells (CellNative).
#include <vector>

#include "vm/CellNative.h"
#include "vm/Function.h"
#include "vm/NativeArgs.h"

namespace kelvo {

using TNativeBindings = std::vector<TNativeBinding>;

}  // namespace kelvo
