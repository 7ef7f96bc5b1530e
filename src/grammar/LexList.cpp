/*
 * Keeps tokens in one vector: Add answers a pointer into it, RemoveIf compacts it in order, and
 * Accept moves the parser's position past a token of the wanted definition.
 */
#include "grammar/LexList.h"

#include <algorithm>

namespace kelvo {

TLexElem* TLexList::Add(const TLexElem& elem) {
  items_.push_back(elem);
  return &items_.back();
}

void TLexList::RemoveIf(const std::function<bool(const TLexElem&)>& drop) {
  std::erase_if(items_, [&](const TLexElem& e) { return drop(e); });
}

TLexElem* TLexList::Accept(const TLexRule* definition) {
  // At or past the end of the list there is no token to accept, so null comes back.
  if (position_ < 0 || position_ >= Count()) return nullptr;
  TLexElem* elem = &items_[static_cast<size_t>(position_)];
  if (elem->Rule != definition) return nullptr;
  lastAccepted_ = elem->Start;
  ++position_;
  return elem;
}

}  // namespace kelvo
