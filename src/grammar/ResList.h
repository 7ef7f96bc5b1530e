#pragma once
// Syntax-tree nodes. A node is a list of children in match order; a child is either a token
// (owned by the token list) or a node. The nodes of a tree and their child lists live in
// the tree's arena (TSyntaxTree below): a node is made with all its children at once and
// never changes afterwards, and the tree goes as a whole.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>

#include "grammar/NodeArena.h"

namespace kelvo {

struct TContext;  // the compile context of the code writer
class TResList;
struct TLexElem;

class TResultList {
 public:
  TResultList() = default;
  TResultList(const TResultList&) = delete;
  TResultList& operator=(const TResultList&) = delete;
  virtual ~TResultList() = default;

  int32_t Count() const { return count_; }
  bool IsToken(int32_t i) const { return i >= 0 && i < count_ && (items_[i] & kTokenBit) != 0; }
  bool IsNode(int32_t i) const {
    return i >= 0 && i < count_ && items_[i] != 0 && (items_[i] & kTokenBit) == 0;
  }

  // A child is one word: a node, or a token with the low bit set (0 for a missing one).
  using TItem = uintptr_t;
  static TItem ItemOf(TResList* node) { return reinterpret_cast<TItem>(node); }
  static TItem ItemOf(TLexElem* token) {
    return token != nullptr ? reinterpret_cast<TItem>(token) | kTokenBit : 0;
  }
  static bool ItemIsNode(TItem item) { return item != 0 && (item & kTokenBit) == 0; }
  static TResList* NodeOf(TItem item) { return reinterpret_cast<TResList*>(item); }

 protected:
  static constexpr TItem kTokenBit = 1;

  TResList* NodeAt(int32_t i) const { return NodeOf(items_[i]); }
  TLexElem* TokenAt(int32_t i) const { return reinterpret_cast<TLexElem*>(items_[i] & ~kTokenBit); }

 private:
  friend class TResList;

  const TItem* items_ = nullptr;
  int32_t count_ = 0;
  uint32_t bytes_ = 0;  // what the node and its child list take in the arena
};

// The base of every node class. Compile generates the node's code; the base does nothing.
class TResList : public TResultList {
 public:
  virtual int32_t Compile(TContext& ctx);

  // Child i as a node, or as a token. Asking for a child that is not there, or not of that
  // kind, raises EGrammarError.
  TResList* Child(int32_t i) const;
  TLexElem* Token(int32_t i) const;

  virtual const char* ClassName() const { return "TResList"; }
  // A new node of this node's class in `arena`, with `children`.
  virtual TResList* NewIn(TNodeArena& arena, std::span<const TItem> children) const {
    return Make<TResList>(arena, children);
  }

  // Gives the memory of the node and of every node below it back to `arena`, which made
  // them. The nodes must be in no tree any more.
  static void Discard(TNodeArena& arena, TResList* node);

 protected:
  // A node of class Node with its child list right behind it, in one piece of the arena.
  template <class Node>
  static Node* Make(TNodeArena& arena, std::span<const TItem> children) {
    const size_t bytes = sizeof(Node) + children.size() * sizeof(TItem);
    void* memory = arena.Allocate(bytes);
    Node* node = new (memory) Node();
    auto* items = reinterpret_cast<TItem*>(static_cast<std::byte*>(memory) + sizeof(Node));
    for (size_t i = 0; i < children.size(); ++i) items[i] = children[i];
    node->items_ = items;
    node->count_ = static_cast<int32_t>(children.size());
    node->bytes_ = static_cast<uint32_t>(bytes);
    return node;
  }
};

// A parsed tree: the root node and the arena that holds every node of it. Empty when the
// text did not parse. The token list the tree was parsed from must outlive it.
class TSyntaxTree {
 public:
  TSyntaxTree() = default;
  TSyntaxTree(std::unique_ptr<TNodeArena> arena, TResList* root)
      : arena_(std::move(arena)), root_(root) {}

  explicit operator bool() const { return root_ != nullptr; }
  friend bool operator==(const TSyntaxTree& tree, std::nullptr_t) { return !tree; }

  TResList* Root() const { return root_; }
  TResList& operator*() const { return *root_; }
  TResList* operator->() const { return root_; }
  // What the arena took from the system; 0 for an empty tree.
  size_t ReservedBytes() const { return arena_ ? arena_->Reserved() : 0; }

 private:
  std::unique_ptr<TNodeArena> arena_;
  TResList* root_ = nullptr;
};

}  // namespace kelvo
