#pragma once
// Calls a bound native the way the machine does: a contiguous frame with argument n at the
// bottom and the result cell (holding a counted copy of the receiver) on top, so that
// argument i is i cells below the result cell; afterwards the argument cells are released
// (all cells of the call when the native raises).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "natives/NativeBinding.h"

namespace kelvo::testing {

inline const TNativeBinding& BindingNamed(const TNativeBindings& bindings,
                                          const std::string& name) {
  for (const TNativeBinding& b : bindings)
    if (b.Name == name) return b;
  ADD_FAILURE() << "no native " << name;
  static const TNativeBinding none{name, 0, [](TScriptValue&, int32_t) {}};
  return none;
}

// The names of the bindings, in binding order.
inline std::vector<std::string> BindingNames(const TNativeBindings& bindings) {
  std::vector<std::string> names;
  for (const TNativeBinding& b : bindings) names.push_back(b.Name);
  return names;
}

// The value of the call; the caller owns its unit (release it when it is an object).
inline TScriptValue CallNative(const TNativeBindings& bindings, const std::string& name,
                               const TScriptValue& receiver,
                               const std::vector<TScriptValue>& args = {}) {
  const auto n = static_cast<int32_t>(args.size());
  std::vector<TScriptValue> frame(args.size() + 1);
  CopyVal(frame[n], receiver);
  int32_t i = 1;
  for (const TScriptValue& a : args) CopyVal(frame[n - i++], a);
  try {
    const TNativeBinding& native = BindingNamed(bindings, name);
    CallNativeCallback(native.Callback, native.MinArgs, frame[n], n);
  } catch (...) {
    // The process that raised ends, and its stack lets go of every cell of the call.
    for (const TScriptValue& cell : frame) Release(cell);
    throw;
  }
  for (int32_t k = 0; k < n; ++k) Release(frame[k]);
  return frame[n];
}

}  // namespace kelvo::testing
