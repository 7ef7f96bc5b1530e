#pragma once
// TParsePlan: the grammar rule tree laid out for fast matching, with what each rule can begin
// with. References are resolved, so each step is a node of the plan; every token kind the
// grammar accepts has a small number; and each rule knows its first set (the token kinds a
// match may begin with), whether it matches when none of those tokens is next, and how deep
// the matcher nests while it finds out.
//
// When the next token is not in a rule's first set, matching the rule tries every child that
// could stand first and each of them fails on that token without accepting anything: the
// outcome does not depend on the token. A rule that cannot match empty then fails at once,
// with no effect. The parser takes that shortcut only where matching could not have ended
// in an error instead: the rule must not reach a rule that refers to itself before
// consuming a token, and the nesting it would have reached must stay within the limit.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "grammar/GramRule.h"
#include "grammar/ResList.h"

namespace kelvo {

struct TLexRule;
class TLexList;

class TParsePlan {
 public:
  struct Node {
    TRuleKind Kind = TRuleKind::Literal;
    int32_t Min = 1;
    int32_t Max = 1;
    std::vector<int32_t> Children;        // plan indexes, references resolved
    int32_t TokenKind = -1;               // literal: the kind it accepts, -1 when none
    const TResList* Prototype = nullptr;  // sequence: the class of the node it builds
    int32_t MemoSlot = -1;                // sequence: its number among the sequences
    std::vector<uint64_t> First;          // token kinds a match may begin with, one bit each
    bool Nullable = false;                // matches (empty) when the next token is not in First
    bool Predictable = false;             // the shortcut above may be taken
    int32_t ProbeDepth = 0;               // nesting below this node while it fails that way

    bool MayBeginWith(int32_t kind) const {
      const size_t word = static_cast<size_t>(kind) / 64;
      return word < First.size() && (First[word] >> (kind % 64)) & 1u;
    }
  };

  // Lays out the rules reachable from the start rule (the first top-level rule of `root`).
  explicit TParsePlan(const TGramRule& root);

  bool Empty() const { return start_ < 0; }
  int32_t Start() const { return start_; }
  const Node& At(int32_t index) const { return nodes_[static_cast<size_t>(index)]; }
  int32_t SequenceCount() const { return sequences_; }
  // The kind of each token of the list; tokens of a definition no rule accepts, and the end
  // of the list (one entry past the last token), get a kind that no first set holds.
  std::vector<int32_t> TokenKinds(const TLexList& list) const;

 private:
  int32_t Add(const TGramRule& rule);
  void ComputeNullable();
  void ComputeFirst();
  // The children tried before the first one that cannot match empty, and that one.
  size_t LeadingChildren(const Node& node) const;
  void MarkPredictable();
  int32_t ProbeDepthOf(int32_t index, std::vector<int32_t>& memo) const;

  std::vector<Node> nodes_;
  std::unordered_map<const TGramRule*, int32_t> indexOf_;
  std::unordered_map<const TLexRule*, int32_t> tokenKinds_;
  int32_t start_ = -1;
  int32_t sequences_ = 0;
};

}  // namespace kelvo
