#pragma once
// A class's natives as the host provides them: the native names with their callbacks. Each
// native library file answers one such list per class; the native library hands them to the
// boot, which binds them by name on the kernel classes in the binding table's order.
#include <string>
#include <vector>

#include "vm/Function.h"

namespace kelvo {

struct TNativeBinding {
  std::string Name;
  TNativeCallback Callback;
};
using TNativeBindings = std::vector<TNativeBinding>;

}  // namespace kelvo
