/*
 * Checks child access on syntax-tree nodes and hands a node's arena memory back. A wrong index or
 * kind raises EGrammarError naming the node's class and the index.
 */
#include "grammar/ResList.h"

#include <string>

#include "grammar/GrammarError.h"
#include "grammar/LexList.h"

namespace kelvo {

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

void TResList::Discard(TNodeArena& arena, TResList* node) {
  if (node == nullptr) return;
  for (int32_t i = 0; i < node->Count(); ++i)
    if (node->IsNode(i)) Discard(arena, node->NodeAt(i));
  // Children go back first, because their pointers are read from this node's child list. The list
  // sits inside the node's own piece of the arena, which bytes_ covers.
  arena.Release(node, node->bytes_);
}

}  // namespace kelvo
