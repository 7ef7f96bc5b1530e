/*
 * Binds each listed native on a class by name, counting those the class accepted.
 */
#include "natives/NativeBinding.h"

#include "vm/Rtti.h"

namespace kelvo {

int BindNatives(TRTTI& cls, const TNativeBindings& bindings) {
  int bound = 0;
  for (const TNativeBinding& b : bindings)
    if (cls.BindNative(b.Name, b.Callback)) ++bound;
  return bound;
}

}  // namespace kelvo
