#pragma once
// TAlias: the short names of classes ("Object" for classes.lang.Object). Names compare
// ignoring ASCII letter case; the first entry of a name wins.
#include <string>
#include <string_view>

#include "platform/TextKeys.h"

namespace kelvo {

class TClassResource;

class TAlias {
 public:
  // Replaces the class of an existing name, or appends a new entry.
  void Add(std::string_view name, TClassResource* cls);
  // The class of the name, or nullptr.
  TClassResource* Get(std::string_view name) const;
  // Removes the entry carrying the class's name, if any.
  void Delete(const TClassResource* cls);
  // Removes every entry that carries the class, whatever its name (a class going away must
  // not leave an entry behind).
  void Forget(const TClassResource* cls);
  size_t Count() const { return byKey_.size(); }

 private:
  // Notes a key added (+1) or removed (-1): the count of "$" keys follows.
  void Counted(std::string_view key, int change);

  TTextKeyMap<TClassResource*> byKey_;  // by lower-cased name
  // Entries whose name begins with "$". Names of that form are mostly global variables,
  // which the root looks for here first; while no entry has such a name, Get answers them
  // without a lookup.
  size_t dollarKeys_ = 0;
};

}  // namespace kelvo
