#pragma once
// A class's natives as the host provides them: the native names with their callbacks, in the
// order they are bound. Each native library file answers one such list per class; the boot
// binds them by name on the kernel classes.
#include <string>
#include <vector>

#include "vm/Function.h"

namespace kelvo {

class TRTTI;

struct TNativeBinding {
  std::string Name;
  TNativeCallback Callback;
};
using TNativeBindings = std::vector<TNativeBinding>;

// Binds every entry in order with TRTTI::BindNative (a name the class does not declare shows
// the binding error and the rest still bind). Answers how many bound.
int BindNatives(TRTTI& cls, const TNativeBindings& bindings);

}  // namespace kelvo
