#pragma once
// grammar/ holds the grammar engine: the definition texts as data (lang/), the definition
// reader and rule trees, the lexer, the parser and the result lists it builds. It knows no
// node class of its own: the compiler hands it one through OnCreateList. It may include
// platform/, values/, code/ and vm/.
//
// TYup: the grammar component. It holds the two definition texts (LexNode, GramNode), reads
// them into rule trees on the first lexing request, and lexes and parses with those trees.
// Once the trees are built, later changes to the texts have no effect. When the texts are the
// shipped ones, sources are parsed by the parser written for them (grammar/DirectParser.h),
// and by the rule matcher where it gives up.
#include <cstdint>
#include <memory>
#include <string_view>

#include "grammar/DefinitionText.h"
#include "grammar/DirectParser.h"
#include "grammar/GramRule.h"
#include "grammar/LexList.h"
#include "grammar/LexRule.h"
#include "grammar/Parser.h"
#include "grammar/ResListGetter.h"
#include "platform/Reporter.h"

namespace kelvo {

class TYup {
 public:
  // Messages about the definition texts are shown through `reporter`, which must outlive
  // the component. The texts start empty and no OnCreateList handler is set.
  explicit TYup(const Reporter& reporter);
  ~TYup();
  TYup(const TYup&) = delete;
  TYup& operator=(const TYup&) = delete;

  TDefinitionLines& LexNode() { return lexNode_; }
  void SetLexNode(const TDefinitionLines& lines) { lexNode_ = lines; }
  void SetLexNodeText(std::string_view text) { lexNode_ = SplitDefinitionLines(text); }
  TDefinitionLines& GramNode() { return gramNode_; }
  void SetGramNode(const TDefinitionLines& lines) { gramNode_ = lines; }
  void SetGramNodeText(std::string_view text) { gramNode_ = SplitDefinitionLines(text); }

  const TCrLst& OnCreateList() const { return onCreateList_; }
  void SetOnCreateList(TCrLst handler) { onCreateList_ = std::move(handler); }

  // Lexes the zero-terminated `text`; the first call builds the trees, the lexical one
  // first. Raises EGrammarError when a definition text cannot be read (the trees are then
  // not kept, and the next call reads the texts again).
  std::unique_ptr<TLexList> Lex(const char* text);
  // Parses `list` (built by Lex of this component) into a tree, empty when it does not
  // parse, in the parse mode (Direct unless set). The caller owns the tree; the list must outlive
  // it.
  TSyntaxTree Parse(TLexList& list);
  // How many sources the rule matcher parsed after the direct parser had given up on them.
  // The direct parser should take every source that parses, except sources nested so deep
  // that it leaves them to the rule matcher's limit; tests check that this stays 0.
  int64_t DirectFallbacks() const { return directFallbacks_; }

  TParseMode ParseMode() const { return parseMode_; }
  void SetParseMode(TParseMode mode) { parseMode_ = mode; }

  // Builds the trees now if they are not built yet (Lex does this on its first call).
  void BuildTrees();
  bool TreesBuilt() const { return lexTree_ != nullptr; }
  // The trees, once built; null before.
  const TLexRule* LexTree() const { return lexTree_.get(); }
  const TGramRule* GramTree() const { return gramTree_.get(); }

 private:
  const Reporter& reporter_;
  TDefinitionLines lexNode_;
  TDefinitionLines gramNode_;
  TCrLst onCreateList_;
  TParseMode parseMode_ = TParseMode::Direct;
  std::unique_ptr<TLexRule> lexTree_;
  std::unique_ptr<TGramRule> gramTree_;
  // The rule matcher's plan of gramTree_, made when the rule matcher first runs: sources the
  // direct parser takes never need it.
  const TParsePlan* Plan();
  std::unique_ptr<TParsePlan> plan_;
  // Made with the trees when the texts are the shipped ones.
  std::unique_ptr<TDirectParser> direct_;
  int64_t directFallbacks_ = 0;
};

}  // namespace kelvo
