#include "grammar/ResList.h"

#include <algorithm>
#include <string>

#include "grammar/GrammarError.h"
#include "grammar/LexList.h"

namespace kelvo {

TResultList::TResultList() = default;

TResultList::~TResultList() {
  for (int32_t i = 0; i < Count(); ++i)
    if (IsNode(i)) delete NodeAt(i);
  if (items_ != inline_) delete[] items_;
}

bool TResultList::IsToken(int32_t i) const {
  return i >= 0 && i < Count() && (items_[i] & kTokenBit) != 0;
}

bool TResultList::IsNode(int32_t i) const {
  return i >= 0 && i < Count() && items_[i] != 0 && (items_[i] & kTokenBit) == 0;
}

void TResultList::Reserve(int32_t count) {
  if (count <= static_cast<int32_t>(capacity_)) return;
  auto* grown = new uintptr_t[static_cast<size_t>(count)];
  std::copy(items_, items_ + count_, grown);
  if (items_ != inline_) delete[] items_;
  items_ = grown;
  capacity_ = static_cast<uint32_t>(count);
}

void TResultList::Push(uintptr_t item) {
  if (count_ == capacity_) Reserve(static_cast<int32_t>(capacity_ * 2));
  items_[count_++] = item;
}

void TResultList::Append(TLexElem* token) {
  Push(token != nullptr ? reinterpret_cast<uintptr_t>(token) | kTokenBit : 0);
}

void TResultList::Append(std::unique_ptr<TResList> node) {
  Push(reinterpret_cast<uintptr_t>(node.release()));
}

std::unique_ptr<TResList> TResultList::RemoveLast() {
  const bool isNode = IsNode(Count() - 1);
  const uintptr_t item = items_[--count_];
  return std::unique_ptr<TResList>(isNode ? reinterpret_cast<TResList*>(item) : nullptr);
}

int32_t TResList::Compile(TContext&) { return 0; }

TResList* TResList::Child(int32_t i) const {
  if (!IsNode(i))
    throw EGrammarError(std::string(ClassName()) + ": child " + std::to_string(i) +
                        " is not a node");
  return NodeAt(i);
}

TLexElem* TResList::Token(int32_t i) const {
  if (!IsToken(i))
    throw EGrammarError(std::string(ClassName()) + ": child " + std::to_string(i) +
                        " is not a token");
  return TokenAt(i);
}

}  // namespace kelvo
