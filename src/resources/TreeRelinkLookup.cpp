/*
 * Answers the compiler's name lookups from the resource tree's dotted-name lookup: a value cell, a
 * class, or a summary of what a name finds.
 */
#include "resources/TreeRelinkLookup.h"

#include "resources/ClassResource.h"
#include "resources/GlobalValue.h"
#include "resources/ResourceTree.h"

namespace kelvo {

TScriptValue* TTreeRelinkLookup::ValueCellOf(std::string_view dottedName) {
  TResource* r = tree_.Lookup(dottedName);
  return r ? r->valueCell() : nullptr;
}

TRTTI* TTreeRelinkLookup::ClassOf(std::string_view dottedName) {
  return kelvo::ClassOf(tree_.Lookup(dottedName));
}

// A name that finds nothing returns the TFoundResource as default-constructed; only a TGlobalValue
// fills GlobalCell.
TFoundResource TTreeRelinkLookup::Find(std::string_view dottedName) {
  TFoundResource found;
  TResource* r = tree_.Lookup(dottedName);
  if (!r) return found;
  found.Exists = true;
  found.Class = kelvo::ClassOf(r);
  if (auto* global = dynamic_cast<TGlobalValue*>(r)) found.GlobalCell = global->valueCell();
  found.KindName = r->HostClassName();
  return found;
}

}  // namespace kelvo
