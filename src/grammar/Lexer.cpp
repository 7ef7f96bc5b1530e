#include "grammar/Lexer.h"

#include <array>
#include <cstring>
#include <vector>

#include "grammar/GrammarError.h"
#include "platform/ShiftJis.h"
#include "platform/Texts.h"

namespace kelvo {

namespace {

// Matches `rule` at `p`; answers the end of the match or null. Matching is greedy: once a
// repetition or a choice has decided, nothing reopens the decision. No match consumes a
// zero byte, so the cursor never passes the end of the text.
const char* Match(const TLexRule& rule, const char* p, int depth) {
  if (depth > kMaxMatchDepth) throw EGrammarError(Say(TText::LexDefinitionTooDeep));
  const TLexRule& r = rule.Target();
  // A node that matches one byte of a set: the byte decides (unless walking the node would
  // have nested past the limit).
  if (r.OneByte && depth + r.OneByteDepth <= kMaxMatchDepth)
    return r.OneByteSet.Has(static_cast<uint8_t>(*p)) ? p + 1 : nullptr;
  switch (r.Kind) {
    case TRuleKind::Literal: {
      for (char c : r.Name) {
        if (*p == '\0' || *p != c) return nullptr;
        ++p;
      }
      return p;
    }
    case TRuleKind::Range: {
      auto b = static_cast<unsigned char>(*p);
      return b != 0 && b >= r.Low && b <= r.High ? p + 1 : nullptr;
    }
    case TRuleKind::Choice:
      for (const auto& child : r.Children)
        if (const char* end = Match(*child, p, depth + 1)) return end;
      return nullptr;
    case TRuleKind::Sequence: {
      if (r.Children.empty()) return nullptr;  // an empty group never matches
      const char* cursor = p;
      int32_t count = 0;
      // A repeated byte of a set, such as the digits of a number: no need to walk the child.
      const TLexRule& only = r.Children.front()->Target();
      if (r.Children.size() == 1 && only.OneByte &&
          depth + 1 + only.OneByteDepth <= kMaxMatchDepth) {
        while (count < r.Max && only.OneByteSet.Has(static_cast<uint8_t>(*cursor))) {
          ++cursor;
          ++count;
        }
        return count >= r.Min ? cursor : nullptr;
      }
      while (count < r.Max) {
        const char* q = cursor;
        for (const auto& child : r.Children) {
          q = Match(*child, q, depth + 1);
          if (q == nullptr) break;
        }
        if (q == nullptr) break;
        ++count;
        // An iteration that consumed nothing would repeat identically up to Max times.
        if (q == cursor) break;
        cursor = q;
      }
      return count >= r.Min ? cursor : nullptr;
    }
    case TRuleKind::Reference:
      break;  // unresolved names were turned into sequences when linking
  }
  return nullptr;
}

}  // namespace

std::array<std::vector<const TLexRule*>, 256> DefinitionsByFirstByte(const TLexRule& root) {
  std::array<std::vector<const TLexRule*>, 256> candidates;
  // Definitions from the one named "*Stop" on are never tried; no token begins at the zero.
  for (const auto& def : root.Children) {
    if (def->Name == "*Stop") break;
    for (int b = 1; b < 256; ++b)
      if (def->First.Has(static_cast<uint8_t>(b)))
        candidates[static_cast<size_t>(b)].push_back(def.get());
  }
  return candidates;
}

std::unique_ptr<TLexList> LexText(const TLexRule& root, const char* text) {
  auto list = std::make_unique<TLexList>();
  if (text == nullptr) return list;
  std::unique_ptr<const std::array<std::vector<const TLexRule*>, 256>> made;
  if (!root.ByFirstByte)
    made = std::make_unique<const std::array<std::vector<const TLexRule*>, 256>>(
        DefinitionsByFirstByte(root));
  const auto& candidates = made ? *made : *root.ByFirstByte;
  // A token takes a byte at least, two or more as a rule: room for one in two bytes is
  // reserved (memory not written to costs nothing), so the list rarely moves as it grows.
  list->Reserve(std::strlen(text) / 2 + 16);
  const char* cursor = text;
  while (*cursor != '\0') {
    const TLexRule* best = nullptr;
    const char* bestEnd = cursor;
    for (const TLexRule* def : candidates[static_cast<uint8_t>(*cursor)]) {
      const char* end = Match(*def, cursor, 0);
      if (end != nullptr && end > bestEnd) {
        best = def;
        bestEnd = end;
      }
    }
    if (best != nullptr) {
      list->Add(TLexElem(best, cursor, bestEnd));
      cursor = bestEnd;
    } else {
      ++cursor;
    }
  }
  return list;
}

}  // namespace kelvo
