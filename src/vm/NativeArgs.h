#pragma once
// The arguments of a native call, read by position. A native callback receives the result
// cell (which holds the receiver on entry) and the argument count; argument i (1..Count()) is
// the cell i positions below the result cell. The view reads them with the system's
// conversions and takes host objects out of them only through the registry, with their kind
// checked (vm/HostAccess.h).
//
// The plain forms read an argument the call must have passed: the native's row names the
// least number of arguments, and a call with fewer never reaches the callback. The forms with
// a default read an optional argument.
#include <cassert>
#include <cstdint>
#include <string>

#include "values/ScriptValue.h"
#include "vm/Conversions.h"
#include "vm/Function.h"
#include "vm/HostAccess.h"

namespace kelvo {

class TNativeArgs {
 public:
  TNativeArgs(const TVirtualMachine& vm, TScriptValue& result, int32_t count)
      : vm_(vm), result_(result), count_(count) {}

  int32_t Count() const { return count_; }
  // Whether the call passed argument i.
  bool Has(int32_t i) const { return i >= 1 && i <= count_; }
  // The cell of argument i.
  TScriptValue& Cell(int32_t i) const {
    assert(Has(i));
    return ArgAt(result_, i);
  }

  int32_t Int(int32_t i) const { return ValToInt(Cell(i)); }
  int32_t Int(int32_t i, int32_t otherwise) const { return Has(i) ? Int(i) : otherwise; }
  float Float(int32_t i) const { return ValToFloat(Cell(i)); }
  float Float(int32_t i, float otherwise) const { return Has(i) ? Float(i) : otherwise; }
  bool Bool(int32_t i) const { return ValIsTrue(Cell(i)); }
  bool Bool(int32_t i, bool otherwise) const { return Has(i) ? Bool(i) : otherwise; }
  std::string Str(int32_t i) const { return ValToText(vm_, Cell(i)); }
  std::string Str(int32_t i, const std::string& otherwise) const {
    return Has(i) ? Str(i) : otherwise;
  }
  // The object argument i holds, or nullptr.
  TInstance* Object(int32_t i) const { return GetObject(Cell(i)); }
  // The live host object of kind T argument i holds; a run-time error for anything else.
  template <class T>
  T& Host(int32_t i) const {
    return HostCast<T>(vm_, Cell(i));
  }
  // The same, or nullptr instead of the error.
  template <class T>
  T* HostOrNull(int32_t i) const {
    return HostIf<T>(vm_.Hosts(), Cell(i));
  }

 private:
  const TVirtualMachine& vm_;
  TScriptValue& result_;
  int32_t count_;
};

}  // namespace kelvo
