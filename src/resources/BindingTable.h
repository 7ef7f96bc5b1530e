#pragma once
// The native binding table: on which kernel class each host callback is bound, by native
// name, in binding order. The boot walks it; the host's native library supplies the
// callbacks (TNativeSource). A native the library has no callback for keeps the placeholder
// that raises "native関数が実装されていません" when called.
#include <string_view>
#include <vector>

#include "vm/Function.h"

namespace kelvo {

// What the boot does when a row's class is missing from the kernel.
enum class TMissingClass {
  BrokenKernel,  // the kernel is broken: the boot stops with an error
  Skip,          // the class is optional: the row is skipped
  Question,      // the boot stops with the message "?" (the sound classes)
};

struct TBindingRow {
  std::string_view ClassName;  // a dotted or short class name, looked up from the root
  TMissingClass IfMissing;
  std::vector<std::string_view> Natives;
};

// The rows in binding order.
const std::vector<TBindingRow>& NativeBindingTable();
// Natives the player adds to the table's classes (bound right after the table).
const std::vector<TBindingRow>& PlayerNativeRows();
// generate of classes.lang.Boot, bound in a step of its own after the table.
const TBindingRow& BootGenerateRow();

// Where the boot gets the callbacks from.
class TNativeSource {
 public:
  virtual ~TNativeSource() = default;
  // The native `name` of the row's class `className`: its least number of arguments and its
  // callback; nullptr when there is none.
  virtual const TNativeBinding* Find(std::string_view className, std::string_view name) const = 0;
};

}  // namespace kelvo
