#include "grammar/NodeArena.h"

#include <gtest/gtest.h>

#include <vector>

#include "grammar/LexList.h"
#include "grammar/ResList.h"

namespace kelvo {
namespace {

using TItem = TResultList::TItem;

TEST(NodeArena, PiecesGivenBackAreReusedForTheirSizeOnly) {
  TNodeArena arena;
  void* a = arena.Allocate(24);
  void* b = arena.Allocate(40);
  EXPECT_NE(a, b);
  arena.Release(a, 24);
  EXPECT_NE(arena.Allocate(40), a);  // another size does not take it
  EXPECT_EQ(arena.Allocate(20), a);  // the same size in words does
  EXPECT_NE(arena.Allocate(24), a);  // and only once
}

// A node with `children` leaves below it, and a token after them.
TResList* SmallTree(TNodeArena& arena, const TResList& prototype, TLexElem& token, int children) {
  std::vector<TItem> items;
  for (int i = 0; i < children; ++i)
    items.push_back(TResultList::ItemOf(prototype.NewIn(arena, {})));
  items.push_back(TResultList::ItemOf(&token));
  return prototype.NewIn(arena, items);
}

TEST(NodeArena, ANodeHoldsItsChildrenInOrder) {
  TNodeArena arena;
  TResList prototype;
  TLexElem token(nullptr, "x", nullptr);
  const TResList* node = SmallTree(arena, prototype, token, 3);
  ASSERT_EQ(node->Count(), 4);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(node->IsNode(i));
    EXPECT_EQ(node->Child(i)->Count(), 0);
  }
  EXPECT_TRUE(node->IsToken(3));
  EXPECT_EQ(node->Token(3), &token);
}

// Discarded subtrees (the nodes of failed matches) give all their memory back: building and
// discarding trees again and again takes no more than the first one did.
TEST(NodeArena, DiscardedTreesTakeNoNewMemory) {
  TNodeArena arena;
  TResList prototype;
  TLexElem token(nullptr, "x", nullptr);
  TResList::Discard(arena, SmallTree(arena, prototype, token, 5));
  const size_t reserved = arena.Reserved();
  for (int i = 0; i < 10000; ++i) TResList::Discard(arena, SmallTree(arena, prototype, token, 5));
  EXPECT_EQ(arena.Reserved(), reserved);
  // Trees that are kept take new memory.
  for (int i = 0; i < 10000; ++i) SmallTree(arena, prototype, token, 5);
  EXPECT_GT(arena.Reserved(), reserved);
}

}  // namespace
}  // namespace kelvo
