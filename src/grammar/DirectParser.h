#pragma once
// TDirectParser: the parser of the script language written out by hand. It builds the tree
// the rule matcher (grammar/Parser.h) builds from the shipped definition texts, with the
// same node classes (taken from the rule tree's prototypes), children and tokens, except for
// one thing: an expression level that holds nothing but its operand (an Expr without a
// target, an operator level without operators, an MDEx without a sign, an IncEx without a
// step) is left out, its operand standing in its place. Such a level compiles exactly as its
// operand, so the code is the same, and the tree is a fifth of the size.
//
// Instead of trying every rule in turn it lets the next token pick the one rule that can
// match, and where the grammar matches a name chain twice (an assignment target that turns
// out to begin an operand) it keeps the chain it parsed instead of parsing it again.
//
// It only ever answers trees. A source that does not parse, input nested close to the rule
// matcher's nesting limit, or a parse that takes far more steps than it has tokens makes it
// give up with an empty tree; the caller then parses with the rule matcher, which decides
// the outcome and reports where the error is.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "grammar/GramRule.h"
#include "grammar/LexList.h"
#include "grammar/LexRule.h"
#include "grammar/ResList.h"

namespace kelvo {

class TDirectParser {
 public:
  // The token kinds the grammar tells apart, each with the name of its lexical definition.
// clang-format off
#define KELVO_DIRECT_TOKENS(X)                                                                   \
  X(Symbol, "SYMBOL") X(Num, "NUM") X(String, "STRING") X(Comm, "COMM") X(Extends, "extends")   \
  X(Semi, ";") X(Assign, "=") X(PlusAssign, "+=") X(MinusAssign, "-=") X(OrOr, "||")            \
  X(AndAnd, "&&") X(Ne, "!=") X(EqEq, "==") X(Ge, ">=") X(Le, "<=") X(Gt, ">") X(Lt, "<")       \
  X(Is, "is") X(Plus, "+") X(Minus, "-") X(Star, "*") X(Slash, "/") X(Percent, "%") X(Not, "!") \
  X(Inc, "++") X(Dec, "--") X(New, "new") X(LParen, "(") X(RParen, ")") X(Null, "null")         \
  X(Dot, ".") X(Constructor, "constructor") X(Comma, ",") X(LBrace, "{") X(RBrace, "}")         \
  X(For, "for") X(In, "in") X(While, "while") X(If, "if") X(Else, "else") X(Break, "break")     \
  X(Return, "return") X(Function, "function") X(Destructor, "destructor") X(Native, "native")    \
  X(Var, "var")
// clang-format on
#define KELVO_DIRECT_TOKEN_ENUM(name, text) name,
  // Other: a token no rule accepts; End: past the last token.
  enum class TTok : uint8_t { KELVO_DIRECT_TOKENS(KELVO_DIRECT_TOKEN_ENUM) Other, End };
#undef KELVO_DIRECT_TOKEN_ENUM

  // The sequences of the grammar that make nodes: its rules and their groups.
  enum TSeq : uint8_t {
    Program,
    ProgramDecls,
    ProgramSentences,
    Comment,
    Extends,
    ExprS,
    Expr,
    ExprTarget,
    RVal,
    RValRest,
    OrEx,
    OrExRest,
    AndEx,
    AndExRest,
    IsEx,
    IsExTest,
    CompEx,
    CompExRest,
    ASEx,
    ASExRest,
    MDEx,
    MDExSign,
    IncEx,
    IncExStep,
    NewObj,
    Par,
    Const,
    LVal,
    LValRest,
    LValE,
    LValECall,
    ResourceVal,
    ResourceValRest,
    ArgList,
    ArgListRest,
    Block,
    BlockBody,
    Forin,
    While,
    For,
    Break,
    If,
    IfElse,
    Return,
    ReturnValue,
    FuncDecl,
    NativeDecl,
    VArgList,
    VArgListRest,
    VarBlock,
    VarBlockDecls,
    VarBlockBody,
    VarDecl,
    kSeqCount
  };

  // Binds to the rule trees read from the shipped definition texts. Answers null when a
  // rule the parser relies on is not where the shipped grammar has it.
  static std::unique_ptr<TDirectParser> Bind(const TGramRule& gramRoot, const TLexRule& lexRoot);

  // Parses `list` from position 0. On success the list's Position is its end and its Last
  // accepted the start of its last token, as the rule matcher leaves them; when it gives up,
  // neither is changed.
  TSyntaxTree Parse(TLexList& list) const;

  // The node this parser puts where `node` (a node of the rule matcher's tree) stands: the
  // operand of an expression level that holds nothing else, the node itself otherwise.
  const TResList& Unwrapped(const TResList& node) const;

  struct TSeqInfo {
    const TResList* prototype = nullptr;
    int32_t max = 1;  // the most iterations of a group
  };

 private:
  TDirectParser() = default;
  bool BindSequences(const TGramRule& gramRoot);
  bool BindTokens(const TGramRule& gramRoot, const TLexRule& lexRoot);

  std::array<TSeqInfo, kSeqCount> seqs_{};
  // The kind of the tokens of each top-level lexical definition, by its Index, and the
  // definition itself (a token of another tree has another kind).
  std::vector<TTok> kindOfDefinition_;
  std::vector<const TLexRule*> definitions_;
};

}  // namespace kelvo
