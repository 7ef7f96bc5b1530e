/*
 * Prints a tree by a recursive walk that appends to one string. Each node is first passed through
 * `shown` when it is set, so the printed class name and children are those of the node it answers
 * for.
 */
#include "grammar/TreeText.h"

#include "grammar/LexList.h"

namespace kelvo {

namespace {

using TShown = std::function<const TResList&(const TResList&)>;

void Print(const TResList& shownNode, const TShown& shown, std::string& out) {
  const TResList& node = shown ? shown(shownNode) : shownNode;
  out += node.ClassName();
  out += '(';
  for (int32_t i = 0; i < node.Count(); ++i) {
    if (i > 0) out += ' ';
    // A missing token is stored as 0 and is neither a node nor a token, so Token raises
    // EGrammarError for it.
    if (node.IsNode(i)) {
      Print(*node.Child(i), shown, out);
      continue;
    }
    out += '"';
    for (char c : node.Token(i)->View()) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  out += ')';
}

}  // namespace

std::string TreeText(const TResList& node) { return TreeText(node, nullptr); }

std::string TreeText(const TResList& node, const TShown& shown) {
  std::string out;
  Print(node, shown, out);
  return out;
}

}  // namespace kelvo
