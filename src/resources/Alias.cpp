#include "resources/Alias.h"

#include "platform/Paths.h"
#include "resources/ClassResource.h"

namespace kelvo {

void TAlias::Add(std::string_view name, TClassResource* cls) { byKey_[LowerCaseSjis(name)] = cls; }

TClassResource* TAlias::Get(std::string_view name) const {
  auto found = FindFolded(byKey_, name);
  return found == byKey_.end() ? nullptr : found->second;
}

void TAlias::Delete(const TClassResource* cls) {
  if (cls) byKey_.erase(cls->LowerName());
}

void TAlias::Forget(const TClassResource* cls) {
  std::erase_if(byKey_, [cls](const auto& entry) { return entry.second == cls; });
}

}  // namespace kelvo
