#pragma once
// Syntax-tree nodes. A node is a list of children in match order; a child is either a token
// (owned by the token list) or a node (owned by this node).
#include <cstdint>
#include <cstddef>
#include <memory>

namespace kelvo {

struct TContext;  // the compile context of the code writer
class TResList;
struct TLexElem;

class TResultList {
 public:
  TResultList();
  TResultList(const TResultList&) = delete;
  TResultList& operator=(const TResultList&) = delete;
  virtual ~TResultList();

  int32_t Count() const { return static_cast<int32_t>(count_); }
  bool IsToken(int32_t i) const;
  bool IsNode(int32_t i) const;

  void Append(TLexElem* token);
  void Append(std::unique_ptr<TResList> node);
  // Removes the last child; answers it when it is a node, null when it is a token.
  std::unique_ptr<TResList> RemoveLast();
  // Makes room for `count` children in all.
  void Reserve(int32_t count);

 protected:
  // A child is one word: a node this node owns, or a token with the low bit set (0 for a
  // missing one). Most nodes have at most two children; those live in the node itself.
  static constexpr uint32_t kInlineChildren = 2;
  static constexpr uintptr_t kTokenBit = 1;

  TResList* NodeAt(int32_t i) const { return reinterpret_cast<TResList*>(items_[i]); }
  TLexElem* TokenAt(int32_t i) const { return reinterpret_cast<TLexElem*>(items_[i] & ~kTokenBit); }

 private:
  void Push(uintptr_t item);

  uintptr_t* items_ = inline_;
  uint32_t count_ = 0;
  uint32_t capacity_ = kInlineChildren;
  uintptr_t inline_[kInlineChildren] = {};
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
  // A new empty node of this node's class.
  virtual std::unique_ptr<TResList> NewEmpty() const { return std::make_unique<TResList>(); }
};

}  // namespace kelvo
