#include "grammar/ParsePlan.h"

#include <algorithm>

#include "grammar/LexList.h"
#include "grammar/Lexer.h"

namespace kelvo {

namespace {

bool MergeInto(std::vector<uint64_t>& into, const std::vector<uint64_t>& from) {
  if (into.size() < from.size()) into.resize(from.size(), 0);
  bool changed = false;
  for (size_t i = 0; i < from.size(); ++i) {
    const uint64_t merged = into[i] | from[i];
    changed |= merged != into[i];
    into[i] = merged;
  }
  return changed;
}

}  // namespace

TParsePlan::TParsePlan(const TGramRule& root) {
  if (root.Children.empty()) return;
  start_ = Add(*root.Children.front());
  ComputeNullable();
  ComputeFirst();
  MarkPredictable();
}

int32_t TParsePlan::Add(const TGramRule& rule) {
  const TGramRule& target = rule.Target();
  if (auto found = indexOf_.find(&target); found != indexOf_.end()) return found->second;
  const int32_t index = static_cast<int32_t>(nodes_.size());
  indexOf_.emplace(&target, index);
  nodes_.emplace_back();
  Node node;
  node.Kind = target.Kind;
  node.Min = target.Min;
  node.Max = target.Max;
  if (target.Kind == TRuleKind::Literal && target.TokenLink != nullptr) {
    auto [kind, added] =
        tokenKinds_.try_emplace(target.TokenLink, static_cast<int32_t>(tokenKinds_.size()));
    node.TokenKind = kind->second;
  } else if (target.Kind == TRuleKind::Sequence) {
    node.Prototype = target.Prototype.get();
    node.MemoSlot = sequences_++;
  }
  if (target.Kind == TRuleKind::Sequence || target.Kind == TRuleKind::Choice)
    for (const auto& child : target.Children) node.Children.push_back(Add(*child));
  nodes_[static_cast<size_t>(index)] = std::move(node);
  return index;
}

void TParsePlan::ComputeNullable() {
  // The least fixed point: a rule that refers to itself first is never taken as empty (it
  // is not predictable either, so the value is never used for it).
  for (bool changed = true; changed;) {
    changed = false;
    for (Node& node : nodes_) {
      if (node.Nullable) continue;
      const auto nullable = [&](int32_t child) { return At(child).Nullable; };
      bool value = false;
      if (node.Kind == TRuleKind::Choice) {
        value = std::any_of(node.Children.begin(), node.Children.end(), nullable);
      } else if (node.Kind == TRuleKind::Sequence) {
        // No iteration succeeds: matches when none is required. One empty iteration ends the
        // repetition, so it matches when at most one is required.
        const bool emptyIteration =
            node.Max >= 1 && !node.Children.empty() &&
            std::all_of(node.Children.begin(), node.Children.end(), nullable);
        value = node.Min <= 0 || (emptyIteration && node.Min <= 1);
      }
      if (value) {
        node.Nullable = true;
        changed = true;
      }
    }
  }
}

size_t TParsePlan::LeadingChildren(const Node& node) const {
  if (node.Kind == TRuleKind::Choice) return node.Children.size();
  if (node.Kind != TRuleKind::Sequence) return 0;
  size_t n = 0;
  while (n < node.Children.size() && At(node.Children[n]).Nullable) ++n;
  return std::min(n + 1, node.Children.size());
}

void TParsePlan::ComputeFirst() {
  const size_t words = (tokenKinds_.size() + 63) / 64;
  for (Node& node : nodes_) {
    node.First.assign(words, 0);
    if (node.TokenKind >= 0)
      node.First[node.TokenKind / 64] |= uint64_t{1} << (node.TokenKind % 64);
  }
  for (bool changed = true; changed;) {
    changed = false;
    for (Node& node : nodes_) {
      const size_t leading = LeadingChildren(node);
      for (size_t i = 0; i < leading; ++i)
        changed |= MergeInto(node.First, At(node.Children[i]).First);
    }
  }
}

void TParsePlan::MarkPredictable() {
  // A rule reaches another "first" when matching it may match the other before consuming a
  // token. Rules on a cycle of that relation, and rules that reach one, recurse until the
  // nesting limit: they must be matched, never predicted.
  const size_t n = nodes_.size();
  std::vector<std::vector<int32_t>> reachedBy(n);
  for (size_t i = 0; i < n; ++i) {
    const Node& node = nodes_[i];
    const size_t leading = LeadingChildren(node);
    for (size_t c = 0; c < leading; ++c)
      reachedBy[static_cast<size_t>(node.Children[c])].push_back(static_cast<int32_t>(i));
  }
  // Rules that reach themselves: those from which a walk of the relation comes back.
  std::vector<char> unsafe(n, 0);
  std::vector<char> seen(n);
  std::vector<int32_t> work;
  for (size_t i = 0; i < n; ++i) {
    std::fill(seen.begin(), seen.end(), 0);
    work.assign(reachedBy[i].begin(), reachedBy[i].end());
    while (!work.empty()) {
      const int32_t r = work.back();
      work.pop_back();
      if (seen[static_cast<size_t>(r)]) continue;
      seen[static_cast<size_t>(r)] = 1;
      if (static_cast<size_t>(r) == i) {
        unsafe[i] = 1;
        break;
      }
      for (int32_t up : reachedBy[static_cast<size_t>(r)]) work.push_back(up);
    }
  }
  // And every rule that reaches one of those.
  for (size_t i = 0; i < n; ++i)
    if (unsafe[i]) work.push_back(static_cast<int32_t>(i));
  while (!work.empty()) {
    const int32_t r = work.back();
    work.pop_back();
    for (int32_t up : reachedBy[static_cast<size_t>(r)]) {
      if (unsafe[static_cast<size_t>(up)]) continue;
      unsafe[static_cast<size_t>(up)] = 1;
      work.push_back(up);
    }
  }
  std::vector<int32_t> depths(n, -1);
  for (size_t i = 0; i < n; ++i) {
    if (unsafe[i]) continue;
    nodes_[i].Predictable = true;
    nodes_[i].ProbeDepth = ProbeDepthOf(static_cast<int32_t>(i), depths);
  }
}

int32_t TParsePlan::ProbeDepthOf(int32_t index, std::vector<int32_t>& memo) const {
  // Called only for rules that reach no cycle, so the recursion ends; its depth is bounded
  // by the number of rules.
  int32_t& known = memo[static_cast<size_t>(index)];
  if (known >= 0) return known;
  const Node& node = At(index);
  const size_t leading = LeadingChildren(node);
  int32_t depth = 0;
  for (size_t c = 0; c < leading; ++c)
    depth = std::max(depth, 1 + ProbeDepthOf(node.Children[c], memo));
  memo[static_cast<size_t>(index)] = depth;
  return depth;
}

std::vector<int32_t> TParsePlan::TokenKinds(const TLexList& list) const {
  const int32_t none = static_cast<int32_t>(tokenKinds_.size());
  std::vector<int32_t> kinds(static_cast<size_t>(list.Count()) + 1, none);
  for (int32_t i = 0; i < list.Count(); ++i) {
    auto found = tokenKinds_.find(list[i]->Rule);
    if (found != tokenKinds_.end()) kinds[static_cast<size_t>(i)] = found->second;
  }
  return kinds;
}

}  // namespace kelvo
