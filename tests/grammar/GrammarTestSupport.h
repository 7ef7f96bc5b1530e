#pragma once
// Helpers shared by the grammar engine tests: a reporter that records message boxes, the
// shipped component, and short printed forms of token lists.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "grammar/LexList.h"
#include "grammar/LexRule.h"
#include "grammar/ResList.h"
#include "grammar/Yup.h"
#include "platform/Reporter.h"

namespace kelvo::testing {

struct CapturingReporter {
  CapturingReporter() {
    reporter.SetMessageBoxSink([this](const std::string& text) { messages.push_back(text); });
  }
  Reporter reporter;
  std::vector<std::string> messages;
};

// "NAME:text" for each token, separated by single spaces.
inline std::string TokenText(const TLexList& list) {
  std::string out;
  for (int32_t i = 0; i < list.Count(); ++i) {
    if (i > 0) out += ' ';
    out += list[i]->Rule->Name + ":" + list[i]->Text();
  }
  return out;
}

// Removes comment tokens, as the compile driver does before parsing.
inline void DropComments(TLexList& list) {
  list.RemoveIf([](const TLexElem& e) { return e.Rule->Name == "COMM"; });
}

// The node an expression level stands for: a level whose target, operator, sign or step
// group matched nothing compiles as its operand alone (the direct parser leaves it out).
inline const TResList& Unwrapped(const TResList& node) {
  const TResList* n = &node;
  for (;;) {
    const std::string_view cls = n->ClassName();
    int group = -1;
    if (cls == "G_Expr" || cls == "G_MDEx")
      group = 0;
    else if (cls == "G_RVal" || cls == "G_OrEx" || cls == "G_AndEx" || cls == "G_IsEx" ||
             cls == "G_CompEx" || cls == "G_ASEx" || cls == "G_IncEx")
      group = 1;
    if (group < 0 || n->Count() != 2 || !n->IsNode(group) || n->Child(group)->Count() != 0)
      return *n;
    n = n->Child(1 - group);
  }
}

// The printed tree (as TreeText prints it) with every level Unwrapped.
inline void PrintUnwrapped(const TResList& node, std::string& out) {
  const TResList& n = Unwrapped(node);
  out += n.ClassName();
  out += '(';
  for (int32_t i = 0; i < n.Count(); ++i) {
    if (i > 0) out += ' ';
    if (n.IsNode(i))
      PrintUnwrapped(*n.Child(i), out);
    else
      out += '"' + n.Token(i)->Text() + '"';
  }
  out += ')';
}
inline std::string UnwrappedTreeText(const TResList& node) {
  std::string out;
  PrintUnwrapped(node, out);
  return out;
}

}  // namespace kelvo::testing
