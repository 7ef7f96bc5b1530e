/*
 * Reads both definition texts into rule trees once, then parses each token list with the direct
 * parser, the rule matcher, or the matcher after the direct parser gives up.
 */
#include "grammar/Yup.h"

#include "grammar/DefinitionReader.h"
#include "grammar/Lexer.h"

namespace kelvo {

TYup::TYup(const Reporter& reporter) : reporter_(reporter) {}
TYup::~TYup() = default;

void TYup::BuildTrees() {
  if (TreesBuilt()) return;
  std::unique_ptr<TLexRule> lexTree = ReadLexTree(lexNode_, reporter_);
  std::unique_ptr<TGramRule> gramTree = ReadGramTree(gramNode_, *lexTree, onCreateList_, reporter_);
  if (lexNode_ == ShippedLexNode() && gramNode_ == ShippedGramNode())
    direct_ = TDirectParser::Bind(*gramTree, *lexTree);
  // The trees stay in locals until both reads and the bind succeed, so after a throw TreesBuilt
  // stays false.
  lexTree_ = std::move(lexTree);
  gramTree_ = std::move(gramTree);
}

std::unique_ptr<TLexList> TYup::Lex(const char* text) {
  BuildTrees();
  return LexText(*lexTree_, text);
}

const TParsePlan* TYup::Plan() {
  if (!plan_) plan_ = std::make_unique<TParsePlan>(*gramTree_);
  return plan_.get();
}

TSyntaxTree TYup::Parse(TLexList& list) {
  BuildTrees();
  // Plain or Memoised mode, and texts other than the shipped ones, go straight to the rule
  // matcher.
  if (parseMode_ != TParseMode::Direct || direct_ == nullptr)
    return ParseTokens(*gramTree_, list, parseMode_, Plan());
  if (TSyntaxTree tree = direct_->Parse(list)) return tree;
  TSyntaxTree tree = ParseTokens(*gramTree_, list, parseMode_, Plan());
  // Only a source the matcher parses counts; one that both parsers reject is not counted.
  if (tree) ++directFallbacks_;
  return tree;
}

}  // namespace kelvo
