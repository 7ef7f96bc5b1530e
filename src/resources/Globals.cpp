#include "resources/Globals.h"

#include <string>
#include <vector>

#include "platform/BRegExp.h"
#include "resources/GlobalValue.h"
#include "resources/ResourceTree.h"

namespace kelvo {

bool IsLegalGlobalName(std::string_view name) {
  // One unit per Shift-JIS character, as the regex service reads text: a double-byte character
  // is one unit above 0xFF; a high byte that is not a lead byte (half-width kana) stays a unit
  // of its own and, as in a byte-wise reading, pairs with the unit after it. The name is read
  // by a scan rather than by the pattern /^\$([\_A-Za-z0-9]|[\x{100}-\x{ffff}]|[\x80-\xff]
  // [\x00-\xff])*$/ it follows: the engine kept a frame for each repetition, and a name of
  // megabytes took gigabytes.
  const std::vector<uint32_t> units = PackSjis(name);
  if (units.empty() || units[0] != '$') return false;
  for (size_t i = 1; i < units.size(); ++i) {
    const uint32_t u = units[i];
    const bool word =
        u == '_' || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
    if (word || (u >= 0x100 && u <= 0xFFFF)) continue;
    if (u >= 0x80 && u <= 0xFF && i + 1 < units.size() && units[i + 1] <= 0xFF) {
      ++i;  // the unit it pairs with
      continue;
    }
    return false;
  }
  return true;
}

TScriptValue* GlobalCell(TResourceTree& tree, std::string_view name) {
  if (name.empty() || name[0] != '$') return nullptr;
  TResource* r = tree.Lookup(name);
  return r ? r->valueCell() : nullptr;
}

void SetGlobal(TResourceTree& tree, std::string_view name, const TScriptValue& value) {
  if (TScriptValue* cell = GlobalCell(tree, name)) CopyVal(*cell, value);
}

void DeclarePageGlobal(TResourceTree& tree, std::string_view name, bool create) {
  TResource* list = tree.Lookup("usr.global");
  if (!list) {
    TResource* usr = tree.Lookup("usr");
    if (!usr) return;
    list = usr->addChild(tree.parseResource("<resourcelist name=\"global\"></resourcelist>"));
    if (!list) return;
  }
  TResource* existing = list->findChild(name);
  if (!create) {
    if (existing) list->removeChild(existing);
    return;
  }
  // Built directly: the name is kept exactly as given (see TResourceTree::GlobalVariable).
  if (!existing) list->addChild(TResourcePtr(new TGlobalValue(tree, std::string(name))));
}

TScriptValue* ValueOfText(TResourceTree& tree, std::string_view text) {
  tree.Eval("extends Object; $_tmp_valueOf=" + std::string(text) + ";");
  return GlobalCell(tree, globals::kTmpValueOf);
}

}  // namespace kelvo
