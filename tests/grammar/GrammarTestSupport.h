#pragma once
// Helpers shared by the grammar engine tests: a reporter that records message boxes, the
// shipped component, short printed forms of token lists, and the form of a tree without the
// levels the direct parser leaves out.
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
    reporter.SetSink([this](const TReport& r) { messages.push_back(r.Text); });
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

// The node that stands for `node` when the expression levels that hold nothing but their
// operand are left out, as the direct parser leaves them out: a level whose target, sign,
// operator or step group is empty stands for its operand. Worked out here from the grammar's
// rule names, apart from the direct parser's own account of its levels.
inline const TResList& OperandOnly(const TResList& node) {
  struct TLevel {
    std::string_view name;
    int emptyGroup;
  };
  static constexpr TLevel kLevels[] = {
      {"G_Expr", 0}, {"G_MDEx", 0},   {"G_RVal", 1}, {"G_OrEx", 1},  {"G_AndEx", 1},
      {"G_IsEx", 1}, {"G_CompEx", 1}, {"G_ASEx", 1}, {"G_IncEx", 1},
  };
  const TResList* n = &node;
  for (;;) {
    const TLevel* level = nullptr;
    for (const TLevel& l : kLevels)
      if (l.name == n->ClassName()) level = &l;
    if (level == nullptr || n->Count() != 2 || !n->IsNode(level->emptyGroup) ||
        n->Child(level->emptyGroup)->Count() != 0)
      return *n;
    n = n->Child(1 - level->emptyGroup);
  }
}

}  // namespace kelvo::testing
