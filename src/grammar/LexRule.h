#pragma once
// TLexRule: one node of the lexical rule tree.
#include "grammar/First.h"
#include "grammar/RuleNode.h"

namespace kelvo {

struct TLexRule : TRuleNode<TLexRule> {
  TFirst First;      // bytes a match of this node may begin with
  uint8_t Low = 0;   // bounds of a range
  uint8_t High = 0;
  // For a top-level definition, its place among them (tokens name their definition, and a
  // parser looks up what a token is by this number); -1 for every other node.
  int32_t Index = -1;
};

}  // namespace kelvo
