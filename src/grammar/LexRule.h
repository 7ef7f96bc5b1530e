#pragma once
// TLexRule: one node of the lexical rule tree.
#include <array>
#include <memory>
#include <vector>

#include "grammar/First.h"
#include "grammar/RuleNode.h"

namespace kelvo {

struct TLexRule : TRuleNode<TLexRule> {
  TFirst First;     // bytes a match of this node may begin with
  uint8_t Low = 0;  // bounds of a range
  uint8_t High = 0;
  // Whether every match of this node is one byte, one of OneByteSet (never the zero byte),
  // and how deep below the node the matcher would nest to find that out: the lexer then
  // tests the byte instead of walking the node.
  bool OneByte = false;
  TFirst OneByteSet;
  int32_t OneByteDepth = 0;
  // For a top-level definition, its place among them (tokens name their definition, and a
  // parser looks up what a token is by this number); -1 for every other node.
  int32_t Index = -1;
  // For the root of a tree read from a definition text: the top-level definitions before
  // "*Stop" that each byte may begin, in their order (grammar/Lexer.h makes it).
  std::unique_ptr<const std::array<std::vector<const TLexRule*>, 256>> ByFirstByte;
};

}  // namespace kelvo
