#pragma once
// What the node compilers need from the resource tree: the root's dotted-name lookup, told
// apart by what a name designates (a class, a global value, some other resource). The
// compiler sees the tree only through this interface; relinking of loaded code uses the
// narrower TRelinkLookup it extends.
#include <string>
#include <string_view>

#include "code/RelinkLookup.h"

namespace kelvo {

class TRTTI;
struct TScriptValue;

// What a dotted name designates.
struct TFoundResource {
  bool Exists = false;
  TRTTI* Class = nullptr;              // when it is a class
  TScriptValue* GlobalCell = nullptr;  // when it is a global value (TGlobalValue) only
  std::string KindName;                // the resource's class name ("TGlobalValue"), for messages
};

class TCompileLookup : public TRelinkLookup {
 public:
  // The root's dotted-name lookup. A missing single "$" name creates the global on first use.
  virtual TFoundResource Find(std::string_view dottedName) = 0;
};

}  // namespace kelvo
