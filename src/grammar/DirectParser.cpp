#include "grammar/DirectParser.h"

#include <cstring>
#include <initializer_list>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "grammar/Lexer.h"

namespace kelvo {

namespace {

using TTok = TDirectParser::TTok;
using TSeq = TDirectParser::TSeq;
using TItem = TResultList::TItem;

// Where each sequence stands in the grammar: its rule, or the group that is the rule's
// child number `group`.
struct TSeqPlace {
  TSeq seq;
  std::string_view rule;
  int group = -1;
};

constexpr TSeqPlace kSeqPlaces[] = {
    {TSeq::Program, "Program"},
    {TSeq::ProgramDecls, "Program", 1},
    {TSeq::ProgramSentences, "Program", 2},
    {TSeq::Comment, "Comment"},
    {TSeq::Extends, "Extends"},
    {TSeq::ExprS, "ExprS"},
    {TSeq::Expr, "Expr"},
    {TSeq::ExprTarget, "Expr", 0},
    {TSeq::RVal, "RVal"},
    {TSeq::RValRest, "RVal", 1},
    {TSeq::OrEx, "OrEx"},
    {TSeq::OrExRest, "OrEx", 1},
    {TSeq::AndEx, "AndEx"},
    {TSeq::AndExRest, "AndEx", 1},
    {TSeq::IsEx, "IsEx"},
    {TSeq::IsExTest, "IsEx", 1},
    {TSeq::CompEx, "CompEx"},
    {TSeq::CompExRest, "CompEx", 1},
    {TSeq::ASEx, "ASEx"},
    {TSeq::ASExRest, "ASEx", 1},
    {TSeq::MDEx, "MDEx"},
    {TSeq::MDExSign, "MDEx", 0},
    {TSeq::IncEx, "IncEx"},
    {TSeq::IncExStep, "IncEx", 1},
    {TSeq::NewObj, "NewObj"},
    {TSeq::Par, "Par"},
    {TSeq::Const, "Const"},
    {TSeq::LVal, "LVal"},
    {TSeq::LValRest, "LVal", 1},
    {TSeq::LValE, "LValE"},
    {TSeq::LValECall, "LValE", 1},
    {TSeq::ResourceVal, "ResourceVal"},
    {TSeq::ResourceValRest, "ResourceVal", 1},
    {TSeq::ArgList, "ArgList"},
    {TSeq::ArgListRest, "ArgList", 1},
    {TSeq::Block, "Block"},
    {TSeq::BlockBody, "Block", 1},
    {TSeq::Forin, "Forin"},
    {TSeq::While, "While"},
    {TSeq::For, "For"},
    {TSeq::Break, "Break"},
    {TSeq::If, "If"},
    {TSeq::IfElse, "If", 5},
    {TSeq::Return, "Return"},
    {TSeq::ReturnValue, "Return", 1},
    {TSeq::FuncDecl, "FuncDecl"},
    {TSeq::NativeDecl, "NativeDecl"},
    {TSeq::VArgList, "VArgList"},
    {TSeq::VArgListRest, "VArgList", 1},
    {TSeq::VarBlock, "VarBlock"},
    {TSeq::VarBlockDecls, "VarBlock", 1},
    {TSeq::VarBlockBody, "VarBlock", 2},
    {TSeq::VarDecl, "VarDecl"},
};
static_assert(std::size(kSeqPlaces) == TSeq::kSeqCount);

#define KELVO_DIRECT_TOKEN_NAME(name, text) text,
constexpr std::string_view kTokenNames[] = {KELVO_DIRECT_TOKENS(KELVO_DIRECT_TOKEN_NAME)};
#undef KELVO_DIRECT_TOKEN_NAME

const TGramRule* TopLevel(const TGramRule& root, std::string_view name) {
  for (const auto& def : root.Children)
    if (def->Name == name) return def.get();
  return nullptr;
}

void CollectTokenLinks(const TGramRule& node,
                       std::unordered_map<std::string_view, const TLexRule*>& links) {
  if (node.Kind == TRuleKind::Literal) links.try_emplace(node.Name, node.TokenLink);
  for (const auto& child : node.Children) CollectTokenLinks(*child, links);
}

// The parser gives up: the rule matcher decides instead.
struct TGiveUp {};

// The nesting a failed probe of the rule matcher reaches below the rule it starts from
// before it accepts a token (about 15 rules from a statement down to a name's token), with
// room to spare. The direct parser gives up once a rule of its own could be that close to
// the rule matcher's limit, so that it never answers a tree where the matcher would have
// stopped with its nesting error.
constexpr int kNestingMargin = 32;
// Steps per token beyond which the parser gives up (a well-formed source takes a few).
constexpr uint64_t kStepsPerToken = 64;

// One parse: the token kinds, the cursor, the nodes made so far.
//
// Every function parses one sequence of the grammar at the cursor and answers its node, or
// null with the cursor back where it was. `d` is the nesting at which the rule matcher
// matches that sequence (or deeper): a sequence's children are one level below it, and a
// group's or choice's children one level below the group or choice.
class TDirectParse {
 public:
  TDirectParse(const std::array<TDirectParser::TSeqInfo, TSeq::kSeqCount>& seqs,
               std::vector<TTok> kinds, TLexList& list, TNodeArena& arena)
      : seqs_(seqs),
        kinds_(std::move(kinds)),
        list_(list),
        arena_(arena),
        stepBudget_(kStepsPerToken * (kinds_.size() + 16)) {}

  TResList* Parse() {
    TResList* program = ProgramRule(0);
    return pos_ + 1 == static_cast<int32_t>(kinds_.size()) ? program : nullptr;
  }

 private:
  static constexpr int kDepthLimit = kMaxMatchDepth - kNestingMargin;

  void Enter(int d) {
    if (d > kDepthLimit || ++steps_ > stepBudget_) throw TGiveUp{};
  }

  TTok Kind() const { return kinds_[static_cast<size_t>(pos_)]; }
  TTok KindAfter() const {
    const size_t next = static_cast<size_t>(pos_) + 1;
    return next < kinds_.size() ? kinds_[next] : TTok::End;
  }
  bool At(TTok k) const { return Kind() == k; }
  template <class... K>
  bool AtAny(K... k) const {
    const TTok here = Kind();
    return ((here == k) || ...);
  }
  TItem Take() { return TResultList::ItemOf(list_[pos_++]); }
  static TItem Item(TResList* node) { return TResultList::ItemOf(node); }

  TResList* Make(TSeq seq, std::initializer_list<TItem> children) {
    return seqs_[seq].prototype->NewIn(arena_,
                                       std::span<const TItem>(children.begin(), children.size()));
  }
  // A group that matched nothing. Nodes never change once made, so one serves everywhere.
  TResList* Empty(TSeq seq) {
    TResList*& empty = empties_[seq];
    if (empty == nullptr) empty = Make(seq, {});
    return empty;
  }
  // The group `seq` holding the children pushed since `base`.
  TResList* Group(TSeq seq, size_t base) {
    if (stack_.size() == base) return Empty(seq);
    TResList* node =
        seqs_[seq].prototype->NewIn(arena_, std::span<const TItem>(stack_).subspan(base));
    stack_.resize(base);
    return node;
  }
  TResList* Fail(int32_t start) {
    pos_ = start;
    return nullptr;
  }
  // The group `seq` of a separator and an item, repeated while `atSeparator()` and `item()`
  // parses after it; a separator not followed by an item is given back.
  template <class AtSeparator, class ParseItem>
  TResList* Repeated(TSeq seq, AtSeparator atSeparator, ParseItem item) {
    const size_t base = stack_.size();
    for (int32_t count = 0; count < seqs_[seq].max && atSeparator(); ++count) {
      const int32_t at = pos_;
      const TItem separator = Take();
      TResList* next = item();
      if (next == nullptr) {
        pos_ = at;
        break;
      }
      stack_.push_back(separator);
      stack_.push_back(Item(next));
    }
    return Group(seq, base);
  }

  // ---- declarations and statements

  TResList* ProgramRule(int d) {
    Enter(d);
    TResList* extends = ExtendsRule(d + 1);
    size_t base = stack_.size();
    for (int32_t count = 0; count < seqs_[TSeq::ProgramDecls].max; ++count) {
      TResList* decl = nullptr;
      if (AtAny(TTok::Function, TTok::Constructor, TTok::Destructor))
        decl = FuncDeclRule(d + 3);
      else if (At(TTok::Native))
        decl = NativeDeclRule(d + 3);
      else if (At(TTok::Comm))
        decl = CommentRule(d + 3);
      if (decl == nullptr) break;
      stack_.push_back(Item(decl));
    }
    TResList* decls = Group(TSeq::ProgramDecls, base);
    TResList* sentences = Sentences(TSeq::ProgramSentences, d + 3);
    return Make(TSeq::Program, {Item(extends), Item(decls), Item(sentences)});
  }

  // A group of statements, each at nesting `d`.
  TResList* Sentences(TSeq group, int d) {
    const size_t base = stack_.size();
    for (int32_t count = 0; count < seqs_[group].max; ++count) {
      TResList* sentence = Sentence(d);
      if (sentence == nullptr) break;
      stack_.push_back(Item(sentence));
    }
    return Group(group, base);
  }

  TResList* ExtendsRule(int d) {
    Enter(d);
    if (!At(TTok::Extends)) return Empty(TSeq::Extends);
    const int32_t start = pos_;
    const TItem keyword = Take();
    TResList* name = ResourceValRule(d + 1);
    if (name == nullptr || !At(TTok::Semi)) {
      pos_ = start;
      return Empty(TSeq::Extends);
    }
    return Make(TSeq::Extends, {keyword, Item(name), Take()});
  }

  TResList* CommentRule(int d) {
    Enter(d);
    if (!At(TTok::Comm)) return nullptr;
    return Make(TSeq::Comment, {Take()});
  }

  // The statement choice: each alternative begins with its own token, except the two loops
  // that begin with "for", which are tried in the grammar's order.
  TResList* Sentence(int d) {
    Enter(d);
    switch (Kind()) {
      case TTok::LBrace:
        return BlockRule(d);
      case TTok::While:
        return WhileRule(d);
      case TTok::For:
        if (TResList* loop = ForRule(d)) return loop;
        return ForinRule(d);
      case TTok::If:
        return IfRule(d);
      case TTok::Return:
        return ReturnRule(d);
      case TTok::Break:
        return BreakRule(d);
      case TTok::Comm:
        return CommentRule(d);
      default:
        return ExprSRule(d);
    }
  }

  TResList* BlockRule(int d) {
    Enter(d);
    const int32_t start = pos_;
    const TItem open = Take();
    TResList* body = Sentences(TSeq::BlockBody, d + 3);
    if (!At(TTok::RBrace)) return Fail(start);
    return Make(TSeq::Block, {open, Item(body), Take()});
  }

  // "(" Expr ")" as while and if have it; answers the three items, or false.
  bool Condition(int d, TItem (&items)[3]) {
    if (!At(TTok::LParen)) return false;
    const int32_t start = pos_;
    items[0] = Take();
    TResList* condition = ExprRule(d + 1);
    if (condition == nullptr || !At(TTok::RParen)) {
      pos_ = start;
      return false;
    }
    items[1] = Item(condition);
    items[2] = Take();
    return true;
  }

  TResList* WhileRule(int d) {
    Enter(d);
    const int32_t start = pos_;
    const TItem keyword = Take();
    TItem cond[3];
    if (!Condition(d, cond)) return Fail(start);
    TResList* body = Sentence(d + 2);
    if (body == nullptr) return Fail(start);
    return Make(TSeq::While, {keyword, cond[0], cond[1], cond[2], Item(body)});
  }

  TResList* ForRule(int d) {
    Enter(d);
    const int32_t start = pos_;
    const TItem keyword = Take();
    if (!At(TTok::LParen)) return Fail(start);
    const TItem open = Take();
    TItem parts[6];
    for (int i = 0; i < 3; ++i) {
      TResList* part = ExprRule(d + 1);
      if (part == nullptr || !At(i < 2 ? TTok::Semi : TTok::RParen)) return Fail(start);
      parts[2 * i] = Item(part);
      parts[2 * i + 1] = Take();
    }
    TResList* body = Sentence(d + 2);
    if (body == nullptr) return Fail(start);
    return Make(TSeq::For, {keyword, open, parts[0], parts[1], parts[2], parts[3], parts[4],
                            parts[5], Item(body)});
  }

  TResList* ForinRule(int d) {
    Enter(d);
    const int32_t start = pos_;
    const TItem keyword = Take();
    if (!At(TTok::LParen)) return Fail(start);
    const TItem open = Take();
    TResList* target = LValRule(d + 1);
    if (target == nullptr || !At(TTok::In)) return Fail(start);
    const TItem in = Take();
    TResList* list = ExprRule(d + 1);
    if (list == nullptr || !At(TTok::RParen)) return Fail(start);
    const TItem close = Take();
    TResList* body = Sentence(d + 2);
    if (body == nullptr) return Fail(start);
    return Make(TSeq::Forin, {keyword, open, Item(target), in, Item(list), close, Item(body)});
  }

  TResList* IfRule(int d) {
    Enter(d);
    const int32_t start = pos_;
    const TItem keyword = Take();
    TItem cond[3];
    if (!Condition(d, cond)) return Fail(start);
    TResList* then = Sentence(d + 2);
    if (then == nullptr) return Fail(start);
    TResList* otherwise = Empty(TSeq::IfElse);
    if (At(TTok::Else)) {
      const int32_t elseAt = pos_;
      const TItem word = Take();
      if (TResList* other = Sentence(d + 3))
        otherwise = Make(TSeq::IfElse, {word, Item(other)});
      else
        pos_ = elseAt;
    }
    return Make(TSeq::If, {keyword, cond[0], cond[1], cond[2], Item(then), Item(otherwise)});
  }

  TResList* ReturnRule(int d) {
    Enter(d);
    const int32_t start = pos_;
    const TItem keyword = Take();
    TResList* value = ExprRule(d + 2);
    TResList* group = value ? Make(TSeq::ReturnValue, {Item(value)}) : Empty(TSeq::ReturnValue);
    if (!At(TTok::Semi)) return Fail(start);
    return Make(TSeq::Return, {keyword, Item(group), Take()});
  }

  TResList* BreakRule(int d) {
    Enter(d);
    if (KindAfter() != TTok::Semi) return nullptr;
    const TItem keyword = Take();
    return Make(TSeq::Break, {keyword, Take()});
  }

  TResList* ExprSRule(int d) {
    Enter(d);
    const int32_t start = pos_;
    TResList* expr = ExprRule(d + 1);
    if (expr == nullptr) return nullptr;
    if (!At(TTok::Semi)) return Fail(start);
    return Make(TSeq::ExprS, {Item(expr), Take()});
  }

  TResList* FuncDeclRule(int d) {
    Enter(d);
    const int32_t start = pos_;
    const TItem keyword = Take();
    if (!At(TTok::Symbol)) return Fail(start);
    const TItem name = Take();
    if (!At(TTok::LParen)) return Fail(start);
    const TItem open = Take();
    TResList* args = VArgListRule(d + 1);
    if (!At(TTok::RParen)) return Fail(start);
    const TItem close = Take();
    TResList* body = VarBlockRule(d + 1);
    if (body == nullptr) return Fail(start);
    return Make(TSeq::FuncDecl, {keyword, name, open, Item(args), close, Item(body)});
  }

  TResList* NativeDeclRule(int d) {
    Enter(d);
    if (KindAfter() != TTok::Symbol) return nullptr;
    const int32_t start = pos_;
    const TItem keyword = Take();
    const TItem name = Take();
    if (!At(TTok::Semi)) return Fail(start);
    return Make(TSeq::NativeDecl, {keyword, name, Take()});
  }

  // A name, then ", name" as long as they come; nothing when no name is next.
  TResList* VArgListRule(int d) {
    Enter(d);
    if (!At(TTok::Symbol)) return Empty(TSeq::VArgList);
    const TItem first = Take();
    const size_t base = stack_.size();
    for (int32_t count = 0; count < seqs_[TSeq::VArgListRest].max; ++count) {
      if (!At(TTok::Comma) || KindAfter() != TTok::Symbol) break;
      stack_.push_back(Take());
      stack_.push_back(Take());
    }
    return Make(TSeq::VArgList, {first, Item(Group(TSeq::VArgListRest, base))});
  }

  TResList* VarBlockRule(int d) {
    Enter(d);
    if (!At(TTok::LBrace)) return nullptr;
    const int32_t start = pos_;
    const TItem open = Take();
    const size_t base = stack_.size();
    for (int32_t count = 0; count < seqs_[TSeq::VarBlockDecls].max; ++count) {
      TResList* decl = VarDeclRule(d + 2);
      if (decl == nullptr) break;
      stack_.push_back(Item(decl));
    }
    TResList* decls = Group(TSeq::VarBlockDecls, base);
    TResList* body = Sentences(TSeq::VarBlockBody, d + 3);
    if (!At(TTok::RBrace)) return Fail(start);
    return Make(TSeq::VarBlock, {open, Item(decls), Item(body), Take()});
  }

  TResList* VarDeclRule(int d) {
    Enter(d);
    if (!At(TTok::Var)) return nullptr;
    const int32_t start = pos_;
    const TItem keyword = Take();
    TResList* names = VArgListRule(d + 1);
    if (!At(TTok::Semi)) return Fail(start);
    return Make(TSeq::VarDecl, {keyword, Item(names), Take()});
  }

  // ---- expressions
  //
  // An expression level whose operator, sign, step or target group matched nothing compiles
  // exactly as the operand it holds: such a level is left out, and the operand stands in its
  // place. (The statement "f(1);" takes 8 nodes instead of 42.)

  // [LVal ("=" | "+=" | "-=")] RVal. The rule matcher matches the name chain as a target
  // first, and when no assignment operator follows, matches it again as the start of the
  // first operand; the chain parsed once is handed down instead. The operand's route is the
  // deeper one, so its nesting is the one counted.
  TResList* ExprRule(int d) {
    Enter(d);
    const int32_t start = pos_;
    TResList* chain = nullptr;
    if (AtAny(TTok::Symbol, TTok::Constructor)) chain = LValRule(d + 10);
    if (chain != nullptr && AtAny(TTok::Assign, TTok::PlusAssign, TTok::MinusAssign)) {
      TResList* target = Make(TSeq::ExprTarget, {Item(chain), Take()});
      TResList* value = RValRule(d + 1, nullptr);
      if (value == nullptr) return Fail(start);
      return Make(TSeq::Expr, {Item(target), Item(value)});
    }
    TResList* value = RValRule(d + 1, chain);
    if (value == nullptr) return Fail(start);
    return value;  // no target: the value stands for the expression
  }

  // The binary levels: an operand, then operator and operand as long as they come. `chain`,
  // when given, is the name chain already parsed that begins the first operand.
  //
  // The grammar's level names do not say what each holds; from the loosest binding:
  //   RVal    ||
  //   OrEx    &&
  //   AndEx   the comparisons != == >= <= > <
  //   IsEx    "is" and a class name (not binary: at most one test)
  //   CompEx  + -
  //   ASEx    * / %
  //   MDEx    a sign - or ! before one operand
  using TOperand = TResList* (TDirectParse::*)(int, TResList*);

  template <TSeq level, TSeq rest, TOperand operand, TTok... ops>
  TResList* Binary(int d, TResList* chain) {
    Enter(d);
    TResList* first = (this->*operand)(d + 1, chain);
    if (first == nullptr) return nullptr;
    TResList* pairs = Repeated(
        rest, [&] { return AtAny(ops...); }, [&] { return (this->*operand)(d + 2, nullptr); });
    if (pairs->Count() == 0) return first;
    return Make(level, {Item(first), Item(pairs)});
  }

  TResList* RValRule(int d, TResList* chain) {
    return Binary<TSeq::RVal, TSeq::RValRest, &TDirectParse::OrExRule, TTok::OrOr>(d, chain);
  }
  TResList* OrExRule(int d, TResList* chain) {
    return Binary<TSeq::OrEx, TSeq::OrExRest, &TDirectParse::AndExRule, TTok::AndAnd>(d, chain);
  }
  TResList* AndExRule(int d, TResList* chain) {
    return Binary<TSeq::AndEx, TSeq::AndExRest, &TDirectParse::IsExRule, TTok::Ne, TTok::EqEq,
                  TTok::Ge, TTok::Le, TTok::Gt, TTok::Lt>(d, chain);
  }
  TResList* CompExRule(int d, TResList* chain) {
    return Binary<TSeq::CompEx, TSeq::CompExRest, &TDirectParse::ASExRule, TTok::Plus, TTok::Minus>(
        d, chain);
  }
  TResList* ASExRule(int d, TResList* chain) {
    return Binary<TSeq::ASEx, TSeq::ASExRest, &TDirectParse::MDExRule, TTok::Star, TTok::Slash,
                  TTok::Percent>(d, chain);
  }

  TResList* IsExRule(int d, TResList* chain) {
    Enter(d);
    TResList* value = CompExRule(d + 1, chain);
    if (value == nullptr) return nullptr;
    if (!At(TTok::Is)) return value;
    const int32_t at = pos_;
    const TItem word = Take();
    TResList* cls = ResourceValRule(d + 2);
    if (cls == nullptr) {
      pos_ = at;
      return value;
    }
    return Make(TSeq::IsEx, {Item(value), Item(Make(TSeq::IsExTest, {word, Item(cls)}))});
  }

  // ["-" | "!"] Una. A chain already parsed stood where the sign would be, so it has none.
  TResList* MDExRule(int d, TResList* chain) {
    Enter(d);
    const int32_t start = pos_;
    TResList* sign = nullptr;
    if (chain == nullptr && AtAny(TTok::Minus, TTok::Not)) sign = Make(TSeq::MDExSign, {Take()});
    TResList* operand = nullptr;
    if (chain != nullptr) {
      operand = IncExRule(d + 2, chain);
    } else {
      switch (Kind()) {
        case TTok::Symbol:
        case TTok::Constructor:
          operand = IncExRule(d + 2, nullptr);
          break;
        case TTok::Null:
        case TTok::Num:
        case TTok::String:
          operand = ConstRule(d + 2);
          break;
        case TTok::LParen:
          operand = ParRule(d + 2);
          break;
        case TTok::New:
          operand = NewObjRule(d + 2);
          break;
        default:
          break;
      }
    }
    if (operand == nullptr) return Fail(start);
    if (sign == nullptr) return operand;
    return Make(TSeq::MDEx, {Item(sign), Item(operand)});
  }

  TResList* IncExRule(int d, TResList* chain) {
    Enter(d);
    TResList* target = chain != nullptr ? chain : LValRule(d + 1);
    if (target == nullptr) return nullptr;
    if (!AtAny(TTok::Inc, TTok::Dec)) return target;
    return Make(TSeq::IncEx, {Item(target), Item(Make(TSeq::IncExStep, {Take()}))});
  }

  TResList* ConstRule(int d) {
    Enter(d);
    return Make(TSeq::Const, {Take()});
  }

  TResList* ParRule(int d) {
    Enter(d);
    const int32_t start = pos_;
    const TItem open = Take();
    TResList* inner = ExprRule(d + 1);
    if (inner == nullptr || !At(TTok::RParen)) return Fail(start);
    return Make(TSeq::Par, {open, Item(inner), Take()});
  }

  TResList* NewObjRule(int d) {
    Enter(d);
    const int32_t start = pos_;
    const TItem keyword = Take();
    TResList* cls = ResourceValRule(d + 1);
    if (cls == nullptr || !At(TTok::LParen)) return Fail(start);
    const TItem open = Take();
    TResList* args = ArgListRule(d + 1);
    if (!At(TTok::RParen)) return Fail(start);
    return Make(TSeq::NewObj, {keyword, Item(cls), open, Item(args), Take()});
  }

  TResList* LValRule(int d) {
    Enter(d);
    TResList* first = LValERule(d + 1);
    if (first == nullptr) return nullptr;
    TResList* rest = Repeated(
        TSeq::LValRest, [&] { return At(TTok::Dot); }, [&] { return LValERule(d + 2); });
    return Make(TSeq::LVal, {Item(first), Item(rest)});
  }

  // A name (or "constructor"), with "(" ArgList ")" when a whole call follows.
  TResList* LValERule(int d) {
    Enter(d);
    if (!AtAny(TTok::Symbol, TTok::Constructor)) return nullptr;
    const TItem name = Take();
    TResList* call = Empty(TSeq::LValECall);
    if (At(TTok::LParen)) {
      const int32_t at = pos_;
      const TItem open = Take();
      TResList* args = ArgListRule(d + 2);
      if (At(TTok::RParen))
        call = Make(TSeq::LValECall, {open, Item(args), Take()});
      else
        pos_ = at;
    }
    return Make(TSeq::LValE, {name, Item(call)});
  }

  // Expr ("," Expr)*, or nothing when no expression is next.
  TResList* ArgListRule(int d) {
    Enter(d);
    TResList* first = ExprRule(d + 1);
    if (first == nullptr) return Empty(TSeq::ArgList);
    TResList* rest = Repeated(
        TSeq::ArgListRest, [&] { return At(TTok::Comma); }, [&] { return ExprRule(d + 2); });
    return Make(TSeq::ArgList, {Item(first), Item(rest)});
  }

  // A name, then "." name as long as they come.
  TResList* ResourceValRule(int d) {
    Enter(d);
    if (!At(TTok::Symbol)) return nullptr;
    const TItem first = Take();
    const size_t base = stack_.size();
    for (int32_t count = 0; count < seqs_[TSeq::ResourceValRest].max; ++count) {
      if (!At(TTok::Dot) || KindAfter() != TTok::Symbol) break;
      stack_.push_back(Take());
      stack_.push_back(Take());
    }
    return Make(TSeq::ResourceVal, {first, Item(Group(TSeq::ResourceValRest, base))});
  }

  const std::array<TDirectParser::TSeqInfo, TSeq::kSeqCount>& seqs_;
  const std::vector<TTok> kinds_;  // one per token, and End after the last
  TLexList& list_;
  TNodeArena& arena_;
  int32_t pos_ = 0;
  uint64_t steps_ = 0;
  const uint64_t stepBudget_;
  std::vector<TItem> stack_;  // children of the groups being parsed, innermost last
  std::array<TResList*, TSeq::kSeqCount> empties_{};
};

}  // namespace

std::unique_ptr<TDirectParser> TDirectParser::Bind(const TGramRule& gramRoot,
                                                   const TLexRule& lexRoot) {
  std::unique_ptr<TDirectParser> parser(new TDirectParser());
  if (!parser->BindSequences(gramRoot) || !parser->BindTokens(gramRoot, lexRoot)) return nullptr;
  return parser;
}

bool TDirectParser::BindSequences(const TGramRule& gramRoot) {
  // The start rule is the first top-level rule.
  if (gramRoot.Children.empty() || gramRoot.Children.front()->Name != "Program") return false;
  for (const TSeqPlace& place : kSeqPlaces) {
    const TGramRule* node = TopLevel(gramRoot, place.rule);
    if (node != nullptr && place.group >= 0)
      node = place.group < node->ChildCount()
                 ? node->Children[static_cast<size_t>(place.group)].get()
                 : nullptr;
    if (node == nullptr || node->Kind != TRuleKind::Sequence || !node->Prototype) return false;
    seqs_[place.seq] = TSeqInfo{node->Prototype.get(), node->Max};
  }
  return true;
}

bool TDirectParser::BindTokens(const TGramRule& gramRoot, const TLexRule& lexRoot) {
  std::unordered_map<std::string_view, const TLexRule*> links;
  CollectTokenLinks(gramRoot, links);
  kindOfDefinition_.assign(lexRoot.Children.size(), TTok::Other);
  definitions_.assign(lexRoot.Children.size(), nullptr);
  for (size_t i = 0; i < lexRoot.Children.size(); ++i) {
    const TLexRule* def = lexRoot.Children[i].get();
    if (def->Index != static_cast<int32_t>(i)) return false;
    definitions_[i] = def;
  }
  for (size_t k = 0; k < std::size(kTokenNames); ++k) {
    auto found = links.find(kTokenNames[k]);
    if (found == links.end() || found->second == nullptr) return false;
    kindOfDefinition_[static_cast<size_t>(found->second->Index)] = static_cast<TTok>(k);
  }
  return true;
}

const TResList& TDirectParser::Unwrapped(const TResList& node) const {
  // The levels the parser leaves out, and the number of their group that must be empty.
  static constexpr std::pair<TSeq, int> kLevels[] = {
      {TSeq::Expr, 0}, {TSeq::MDEx, 0},   {TSeq::RVal, 1}, {TSeq::OrEx, 1},  {TSeq::AndEx, 1},
      {TSeq::IsEx, 1}, {TSeq::CompEx, 1}, {TSeq::ASEx, 1}, {TSeq::IncEx, 1},
  };
  const TResList* n = &node;
  for (;;) {
    int group = -1;
    for (const auto& [seq, empty] : kLevels)
      if (std::strcmp(n->ClassName(), seqs_[seq].prototype->ClassName()) == 0) group = empty;
    if (group < 0 || n->Count() != 2 || !n->IsNode(group) || n->Child(group)->Count() != 0)
      return *n;
    n = n->Child(1 - group);
  }
}

TSyntaxTree TDirectParser::Parse(TLexList& list) const {
  const int32_t count = list.Count();
  std::vector<TTok> kinds(static_cast<size_t>(count) + 1, TTok::End);
  for (int32_t i = 0; i < count; ++i) {
    const TLexRule* rule = list[i]->Rule;
    const size_t index = rule != nullptr ? static_cast<size_t>(rule->Index) : definitions_.size();
    const bool ours = index < definitions_.size() && definitions_[index] == rule;
    kinds[static_cast<size_t>(i)] = ours ? kindOfDefinition_[index] : TTok::Other;
  }
  auto arena = std::make_unique<TNodeArena>();
  TResList* root = nullptr;
  try {
    root = TDirectParse(seqs_, std::move(kinds), list, *arena).Parse();
  } catch (const TGiveUp&) {
    return {};
  }
  if (root == nullptr) return {};
  list.SetPosition(count);
  if (count > 0) list.SetLastAccepted(list[count - 1]->Start);
  return TSyntaxTree(std::move(arena), root);
}

}  // namespace kelvo
