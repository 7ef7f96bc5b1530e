#include "grammar/Parser.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "grammar/GrammarError.h"
#include "grammar/Lexer.h"
#include "platform/ShiftJis.h"
#include "platform/Texts.h"

namespace kelvo {

namespace {

// Input nested deeper than the matcher follows, or a rule matched again inside itself.
[[noreturn]] void ThrowNestedTooDeep() { throw EGrammarError(Say(TText::SyntaxTooDeep)); }

// The result of matching one child: a token, a node, or failure. The node is in no tree yet;
// whoever holds the match decides where it goes. A node taken from the memo remembers its
// entry (the sequence's memo slot and the position), so that an undone iteration can hand it
// back.
struct Match {
  bool ok = false;
  TLexElem* token = nullptr;
  TResList* node = nullptr;
  int32_t originSlot = -1;
  int32_t originPosition = -1;
};

using TItem = TResultList::TItem;

// The children of the sequences being matched, innermost last. A node is made only when its
// sequence has matched, with all its children at once; until then they wait here.
class TChildStack {
 public:
  explicit TChildStack(TNodeArena& arena) : arena_(arena) {}

  size_t Size() const { return items_.size(); }
  void Push(const Match& m) {
    items_.push_back(m.node ? TResultList::ItemOf(m.node) : TResultList::ItemOf(m.token));
  }
  TItem Pop() {
    const TItem item = items_.back();
    items_.pop_back();
    return item;
  }
  // Discards the children from `base` on.
  void DropFrom(size_t base) {
    for (size_t i = base; i < items_.size(); ++i)
      if (TResultList::ItemIsNode(items_[i]))
        TResList::Discard(arena_, TResultList::NodeOf(items_[i]));
    items_.resize(base);
  }
  // A node of the prototype's class holding the children from `base` on, which leave the
  // stack.
  TResList* MakeNode(const TResList& prototype, size_t base) {
    TResList* node = prototype.NewIn(arena_, std::span<const TItem>(items_).subspan(base));
    items_.resize(base);
    return node;
  }
  TNodeArena& Arena() { return arena_; }

 private:
  TNodeArena& arena_;
  std::vector<TItem> items_;
};

// Plain parsing: the rule tree matched as it stands, again after every failed alternative.
class TPlainParser {
 public:
  TPlainParser(TLexList& list, TNodeArena& arena) : list_(list), children_(arena) {}

  Match MatchRule(const TGramRule& rule, int depth) {
    if (depth > kMaxMatchDepth) ThrowNestedTooDeep();
    const TGramRule& r = rule.Target();
    switch (r.Kind) {
      case TRuleKind::Literal: {
        Match m;
        if (r.TokenLink != nullptr) m.token = list_.Accept(r.TokenLink);
        m.ok = m.token != nullptr;
        return m;
      }
      case TRuleKind::Choice: {
        const int32_t start = list_.Position();
        for (const auto& alternative : r.Children) {
          Match m = MatchRule(*alternative, depth + 1);
          if (m.ok) return m;
          list_.SetPosition(start);
        }
        return Match{};
      }
      case TRuleKind::Sequence:
        return MatchSequence(r, depth);
      default:
        return Match{};  // ranges do not occur in a grammar; references were resolved
    }
  }

 private:
  Match MatchSequence(const TGramRule& r, int depth) {
    const int32_t start = list_.Position();
    const size_t base = children_.Size();
    int32_t count = 0;
    while (count < r.Max && !r.Children.empty()) {
      const int32_t iterationStart = list_.Position();
      const size_t childBase = children_.Size();
      bool ok = true;
      for (const auto& child : r.Children) {
        Match m = MatchRule(*child, depth + 1);
        if (!m.ok) {
          ok = false;
          break;
        }
        children_.Push(m);
      }
      if (!ok) {
        // The children of the failed iteration are removed and destroyed.
        list_.SetPosition(iterationStart);
        children_.DropFrom(childBase);
        break;
      }
      ++count;
      // An iteration that consumed no token would repeat identically up to Max times.
      if (list_.Position() == iterationStart) break;
    }
    if (count < r.Min) {
      list_.SetPosition(start);
      children_.DropFrom(base);
      return Match{};
    }
    Match result;
    result.ok = true;
    result.node = children_.MakeNode(*r.Prototype, base);
    return result;
  }

  TLexList& list_;
  TChildStack children_;
};

// Memoised parsing over the plan. What a sequence did at a position (its result node, where
// it ended, what it did to Last accepted) is kept and replayed instead of matching again, and
// a rule that cannot begin with the next token fails without being matched (see
// TParsePlan). Results are kept only as long as the parser may come back to their position.
class TMemoParser {
 public:
  TMemoParser(const TParsePlan& plan, TLexList& list, TNodeArena& arena)
      : plan_(plan),
        list_(list),
        children_(arena),
        kinds_(plan.TokenKinds(list)),
        heads_(static_cast<size_t>(list.Count()) + 1, -1) {}

  Match MatchRule(int32_t index, int depth) {
    if (depth > kMaxMatchDepth) ThrowNestedTooDeep();
    ++work_;
    const TParsePlan::Node& r = plan_.At(index);
    switch (r.Kind) {
      case TRuleKind::Literal: {
        Match m;
        if (r.TokenKind >= 0 && r.TokenKind == KindAtPosition()) {
          m.token = list_[list_.Position()];
          list_.SetLastAccepted(m.token->Start);
          list_.SetPosition(list_.Position() + 1);
          ++accepts_;
        }
        m.ok = m.token != nullptr;
        return m;
      }
      case TRuleKind::Choice: {
        if (FailsAtOnce(r, depth)) return Match{};
        const int32_t start = list_.Position();
        const size_t point = livePoints_.size();
        livePoints_.push_back(start);  // a failed alternative comes back here for the next
        for (size_t i = 0; i < r.Children.size(); ++i) {
          if (i + 1 == r.Children.size()) livePoints_[point] = kNoPoint;
          Match m = MatchRule(r.Children[i], depth + 1);
          if (m.ok) {
            livePoints_.resize(point);
            return m;
          }
          list_.SetPosition(start);
        }
        livePoints_.resize(point);
        return Match{};
      }
      case TRuleKind::Sequence:
        if (FailsAtOnce(r, depth)) return Match{};
        return MatchSequenceMemoised(r, depth);
      default:
        return Match{};
    }
  }

 private:
  static constexpr int32_t kNoPoint = INT32_MAX;
  // How far the parser moves on between two prunings of the memo.
  static constexpr int32_t kPruneStep = 256;
  // The matching steps below which a match is not kept: matching it again costs less than
  // keeping it (most matches are small, such as a name or a constant inside its chain of
  // expression levels). Matching again gives the same result, and a small match costs
  // at most this much each time it is matched again, so parsing stays linear.
  static constexpr uint64_t kMemoWork = 32;

  struct Entry {
    int32_t slot = -1;
    int32_t next = -1;  // the next entry of the same position, or the next free entry
    int32_t end = 0;
    bool ok = false;
    bool acceptedAny = false;            // whether it accepted a token (then Last accepted ...)
    const char* lastAccepted = nullptr;  // ... ends up here)
    uint64_t work = 0;                   // matching steps the match took
    TResList* node = nullptr;            // its node, when no tree holds it at the moment
  };

  struct Origin {
    int32_t slot;
    int32_t position;
  };

  int32_t KindAtPosition() const {
    const int32_t p = list_.Position();
    return p >= 0 && p < list_.Count() ? kinds_[static_cast<size_t>(p)] : kinds_.back();
  }

  bool FailsAtOnce(const TParsePlan::Node& r, int depth) const {
    return r.Predictable && !r.Nullable && depth + r.ProbeDepth <= kMaxMatchDepth &&
           !r.MayBeginWith(KindAtPosition());
  }

  Entry* Find(int32_t slot, int32_t position) {
    if (position < prunedBelow_ || position >= static_cast<int32_t>(heads_.size())) return nullptr;
    if (heads_[static_cast<size_t>(position)] < 0) return nullptr;
    for (int32_t e = heads_[static_cast<size_t>(position)]; e >= 0;
         e = entries_[static_cast<size_t>(e)].next)
      if (entries_[static_cast<size_t>(e)].slot == slot) return &entries_[static_cast<size_t>(e)];
    return nullptr;
  }

  Entry& Insert(int32_t slot, int32_t position) {
    int32_t e;
    if (free_ >= 0) {
      e = free_;
      free_ = entries_[static_cast<size_t>(e)].next;
    } else {
      e = static_cast<int32_t>(entries_.size());
      entries_.emplace_back();
    }
    Entry& entry = entries_[static_cast<size_t>(e)];
    entry.slot = slot;
    entry.next = heads_[static_cast<size_t>(position)];
    heads_[static_cast<size_t>(position)] = e;
    return entry;
  }

  Match MatchSequenceMemoised(const TParsePlan::Node& r, int depth) {
    const int32_t position = list_.Position();
    if (Entry* e = Find(r.MemoSlot, position); e != nullptr && (!e->ok || e->node)) {
      // What matching it again would have cost counts, so that what contains it is kept too.
      work_ += e->work;
      if (e->acceptedAny) {
        list_.SetLastAccepted(e->lastAccepted);
        ++accepts_;
      }
      if (!e->ok) return Match{};
      list_.SetPosition(e->end);
      Match m;
      m.ok = true;
      m.node = e->node;
      e->node = nullptr;
      m.originSlot = r.MemoSlot;
      m.originPosition = position;
      return m;
    }
    // Not matched here yet, or its node is in a tree now: matched (again), which gives the
    // same node and leaves the same Last accepted.
    const uint64_t acceptsBefore = accepts_;
    const uint64_t workBefore = work_;
    Match m = MatchSequence(r, depth);
    // Nothing comes back to a position dropped meanwhile.
    if (position < prunedBelow_) return m;
    const uint64_t work = work_ - workBefore;
    Entry* e = Find(r.MemoSlot, position);
    if (e == nullptr) {
      if (work < kMemoWork) return m;
      e = &Insert(r.MemoSlot, position);
    }
    e->work = work;
    e->ok = m.ok;
    e->end = list_.Position();
    e->acceptedAny = accepts_ != acceptsBefore;
    e->lastAccepted = list_.LastAccepted();
    Keep(*e, nullptr);
    if (m.ok) {
      m.originSlot = r.MemoSlot;
      m.originPosition = position;
    }
    return m;
  }

  Match MatchSequence(const TParsePlan::Node& r, int depth) {
    const int32_t start = list_.Position();
    const size_t base = children_.Size();
    int32_t count = 0;
    // Where each node child came from, in child order, on top of the outer sequences' own.
    const size_t originBase = origins_.size();
    const size_t point = livePoints_.size();
    livePoints_.push_back(kNoPoint);
    while (count < r.Max && !r.Children.empty()) {
      const int32_t iterationStart = list_.Position();
      // Once enough iterations are done, a failed one ends the sequence here, and the parse
      // goes on from this position.
      livePoints_[point] = count >= r.Min ? iterationStart : kNoPoint;
      const size_t childBase = children_.Size();
      bool ok = true;
      for (int32_t child : r.Children) {
        Match m = MatchRule(child, depth + 1);
        if (!m.ok) {
          ok = false;
          break;
        }
        if (m.node) origins_.push_back(Origin{m.originSlot, m.originPosition});
        children_.Push(m);
      }
      if (!ok) {
        list_.SetPosition(iterationStart);
        Undo(childBase);
        break;
      }
      ++count;
      // An iteration that consumed no token would repeat identically up to Max times.
      if (list_.Position() == iterationStart) break;
      if (list_.Position() >= nextPrune_) Prune();
    }
    livePoints_.resize(point);
    if (count < r.Min) {
      list_.SetPosition(start);
      Undo(base);
      return Match{};
    }
    origins_.resize(originBase);  // the node goes up whole, with its children
    Match result;
    result.ok = true;
    result.node = children_.MakeNode(*r.Prototype, base);
    return result;
  }

  // Removes the children from `childBase` on; nodes that came from the memo go back to their
  // entries (while those are kept), the rest are destroyed.
  void Undo(size_t childBase) {
    while (children_.Size() > childBase) {
      const TItem item = children_.Pop();
      if (!TResultList::ItemIsNode(item)) continue;
      TResList* removed = TResultList::NodeOf(item);
      const Origin origin = origins_.back();
      origins_.pop_back();
      Entry* e = origin.slot >= 0 ? Find(origin.slot, origin.position) : nullptr;
      if (e != nullptr)
        Keep(*e, removed);
      else
        TResList::Discard(children_.Arena(), removed);
    }
  }

  // Makes `node` (or nothing) the node the entry holds, destroying the one it held.
  void Keep(Entry& e, TResList* node) {
    if (e.node != nullptr) TResList::Discard(children_.Arena(), e.node);
    e.node = node;
  }

  // Drops what is kept for positions the parser can no longer come back to: below every
  // position a pending failure would restore, and below the current one.
  void Prune() {
    int32_t floor = list_.Position();
    for (int32_t p : livePoints_) floor = std::min(floor, p);
    for (; prunedBelow_ < floor; ++prunedBelow_) {
      int32_t& head = heads_[static_cast<size_t>(prunedBelow_)];
      while (head >= 0) {
        Entry& entry = entries_[static_cast<size_t>(head)];
        const int32_t next = entry.next;
        Keep(entry, nullptr);
        entry.next = free_;
        free_ = head;
        head = next;
      }
    }
    nextPrune_ = list_.Position() + kPruneStep;
  }

  const TParsePlan& plan_;
  TLexList& list_;
  TChildStack children_;
  const std::vector<int32_t> kinds_;
  uint64_t accepts_ = 0;
  uint64_t work_ = 0;  // matching steps so far
  std::vector<Entry> entries_;
  std::vector<int32_t> heads_;  // per position, its first entry
  int32_t free_ = -1;
  int32_t prunedBelow_ = 0;
  int32_t nextPrune_ = kPruneStep;
  // The origins of the node children of the sequences being matched, innermost last.
  std::vector<Origin> origins_;
  // For each sequence and choice being matched, the position a failure inside it would
  // return to for the parse to go on, or kNoPoint when its failure is passed up.
  std::vector<int32_t> livePoints_;
};

}  // namespace

TSyntaxTree ParseTokens(const TGramRule& root, TLexList& list, TParseMode mode,
                        const TParsePlan* plan) {
  list.SetPosition(0);
  if (root.Children.empty()) return {};
  // Every node of the parse, kept or not, lives in the arena, and goes with it when the
  // text does not parse.
  auto arena = std::make_unique<TNodeArena>();
  Match m;
  if (mode == TParseMode::Plain) {
    TPlainParser parser(list, *arena);
    m = parser.MatchRule(*root.Children.front(), 0);
  } else {
    std::unique_ptr<TParsePlan> own;
    if (plan == nullptr) plan = (own = std::make_unique<TParsePlan>(root)).get();
    TMemoParser parser(*plan, list, *arena);
    m = parser.MatchRule(plan->Start(), 0);
  }
  if (!m.ok || !m.node || list.Position() != list.Count()) return {};
  return TSyntaxTree(std::move(arena), m.node);
}

}  // namespace kelvo
