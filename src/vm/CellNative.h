#pragma once
// Natives written once as a body of cells, from which both entries of the native are made:
// the callback of the general protocol and the direct entry of forwarded calls
// (TDirectNative, vm/Function.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "values/ScriptValue.h"
#include "vm/Function.h"

namespace kelvo {

namespace cell_native {

template <class F>
struct TArity;
template <class... Cells>
struct TArity<void (*)(TVirtualMachine&, TScriptValue&, Cells...)> {
  static constexpr int32_t kValue = sizeof...(Cells);
};

template <auto Body, size_t... I>
void FromFrame(TVirtualMachine& vm, TScriptValue& result, std::index_sequence<I...>) {
  Body(vm, result, ArgAt(result, static_cast<int32_t>(I) + 1)...);
}

template <auto Body, size_t... I>
void FromMember(TVirtualMachine& vm, TScriptValue& result, const TScriptValue& first,
                std::index_sequence<I...>) {
  Body(vm, result, first, ArgAt(result, static_cast<int32_t>(I) + 1)...);
}

}  // namespace cell_native

// The row of a native whose body takes its arguments as cells,
//   void Body(TVirtualMachine& vm, TScriptValue& result, const TScriptValue& a1, ...);
// as many as the row's least number of arguments (more are not read). Both entries of the row
// run that one body: the callback, with the arguments of the call's frame, and the direct
// entry, with the first one a member of the receiver read where it lies.
template <auto Body>
TNativeBinding CellNative(std::string name, TVirtualMachine& vm) {
  constexpr int32_t kArgs = cell_native::TArity<decltype(Body)>::kValue;
  static_assert(kArgs >= 1, "the direct entry hands the body its first argument");
  TNativeBinding row;
  row.Name = std::move(name);
  row.MinArgs = kArgs;
  row.Callback = [&vm](TScriptValue& result, int32_t) {
    cell_native::FromFrame<Body>(vm, result, std::make_index_sequence<kArgs>());
  };
  row.Direct = [](TVirtualMachine& vm, TScriptValue& result, TScriptValue first) {
    cell_native::FromMember<Body>(vm, result, first, std::make_index_sequence<kArgs - 1>());
  };
  return row;
}

}  // namespace kelvo
