#pragma once
// The name lookup of the compiler and of class-file relinking over the resource tree: names
// resolve through the root's dotted-name lookup (short class names and "$" globals included;
// a missing "$" global is created on first use).
#include "compiler/CompileLookup.h"

namespace kelvo {

class TResourceTree;

class TTreeRelinkLookup : public TCompileLookup {
 public:
  explicit TTreeRelinkLookup(TResourceTree& tree) : tree_(tree) {}
  TScriptValue* ValueCellOf(std::string_view dottedName) override;
  TRTTI* ClassOf(std::string_view dottedName) override;
  // A resource's kind name is its HostClassName(); only a TGlobalValue gives a GlobalCell.
  TFoundResource Find(std::string_view dottedName) override;

 private:
  TResourceTree& tree_;
};

}  // namespace kelvo
