/*
 * Keeps a map from lower-cased class names to classes and a count of its "$" keys; every insertion
 * and removal goes through Counted, which is what lets Get skip the lookup.
 */
#include "resources/Alias.h"

#include "platform/Paths.h"
#include "resources/ClassResource.h"

namespace kelvo {

void TAlias::Counted(std::string_view key, int change) {
  if (key.empty() || key[0] != '$') return;
  if (change > 0)
    ++dollarKeys_;
  else
    --dollarKeys_;
}

void TAlias::Add(std::string_view name, TClassResource* cls) {
  std::string key = LowerCaseSjis(name);
  // insert_or_assign reports true only for a new key, so replacing an existing name's class leaves
  // the count unchanged.
  if (byKey_.insert_or_assign(key, cls).second) Counted(key, +1);
}

TClassResource* TAlias::Get(std::string_view name) const {
  if (dollarKeys_ == 0 && !name.empty() && name[0] == '$') return nullptr;
  auto found = FindFolded(byKey_, name);
  return found == byKey_.end() ? nullptr : found->second;
}

void TAlias::Delete(const TClassResource* cls) {
  if (cls && byKey_.erase(cls->LowerName())) Counted(cls->LowerName(), -1);
}

void TAlias::Forget(const TClassResource* cls) {
  std::erase_if(byKey_, [this, cls](const auto& entry) {
    if (entry.second != cls) return false;
    Counted(entry.first, -1);
    return true;
  });
}

}  // namespace kelvo
