/*
 * Maps a grammar line's rule name to a new node: a table built from the rule-name list pairs each
 * name with a factory for its G_ class, and CreateShippedYup installs that lookup on a grammar
 * component loaded with the shipped definitions.
 */
#include "compiler/GrammarNodes.h"

#include <string_view>

#include "grammar/DefinitionText.h"

namespace kelvo {

namespace {

struct NodeClassEntry {
  std::string_view name;
  std::unique_ptr<TResList> (*make)();
};

#define KELVO_NODE_CLASS_ENTRY(name) \
  {#name, []() -> std::unique_ptr<TResList> { return std::make_unique<G_##name>(); }},
// Expanded from the same list that declares the classes, so each listed name gets exactly one
// entry, in list order.
constexpr NodeClassEntry kNodeClasses[] = {KELVO_GRAMMAR_RULE_NODES(KELVO_NODE_CLASS_ENTRY)};
#undef KELVO_NODE_CLASS_ENTRY

}  // namespace

void Yup1CreateList(PResListGetter p) {
  if (p->Name == "Comment") {
    p->Node = std::make_unique<TResList>();
    return;
  }
  for (const NodeClassEntry& entry : kNodeClasses) {
    if (entry.name == p->Name) {
      p->Node = entry.make();
      return;
    }
  }
  p->Node = std::make_unique<G_Err>();
}

std::unique_ptr<TYup> CreateShippedYup(const Reporter& reporter) {
  auto yup = std::make_unique<TYup>(reporter);
  yup->SetLexNode(ShippedLexNode());
  yup->SetGramNode(ShippedGramNode());
  yup->SetOnCreateList(Yup1CreateList);
  return yup;
}

}  // namespace kelvo
