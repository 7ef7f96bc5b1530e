#include "compiler/SourceChecks.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "compiler/Literals.h"
#include "grammar/LexList.h"
#include "grammar/LexRule.h"
#include "grammar/ResList.h"
#include "platform/Paths.h"
#include "vm/Function.h"
#include "vm/SymbolTable.h"

namespace kelvo {

namespace {

bool IsBlank(unsigned char b) { return b == ' ' || b == '\t' || b == '\r' || b == '\n'; }
bool IsHalfWidthKatakana(unsigned char b) { return b >= 0xA0 && b <= 0xDF; }

// How a skipped byte is named in a warning.
std::string SkippedName(unsigned char b) {
  if (IsHalfWidthKatakana(b)) return "half-width katakana";
  char text[16];
  if (b > 0x20 && b < 0x7F)
    std::snprintf(text, sizeof text, "'%c'", b);
  else
    std::snprintf(text, sizeof text, "byte 0x%02X", b);
  return text;
}

// What to write instead of the skipped characters `bytes`, or "".
std::string SkippedHints(const std::string& bytes) {
  struct THint {
    const char* bytes;
    const char* text;
  };
  static constexpr THint kHints[] = {
      {"[]", "write a.get(i) for a[i], and a.set(i, v) to store an element"},
      {"#", "comments begin with //"},
      {"'", "strings are written in double quotes"},
      {"?:", "there is no ?: operator: use if ... else"},
      {"~^", "there are no bit operators"},
      {"\\", "a backslash belongs inside a string"},
  };
  std::string hints;
  for (const THint& h : kHints) {
    if (bytes.find_first_of(h.bytes) == std::string::npos) continue;
    hints += hints.empty() ? "" : "; ";
    hints += h.text;
  }
  if (std::any_of(bytes.begin(), bytes.end(),
                  [](char c) { return IsHalfWidthKatakana(static_cast<unsigned char>(c)); })) {
    hints += hints.empty() ? "" : "; ";
    hints += "half-width katakana belong inside a string";
  }
  return hints;
}

// The kinds of file the player loads by the name a script writes, by extension.
const char* FileKindOf(std::string_view name) {
  static constexpr std::pair<const char*, const char*> kKinds[] = {
      {".wav", "sound"},   {".svo", "song"},    {".mid", "song"},
      {".png", "picture"}, {".bmp", "picture"}, {".cmml", "page"},
  };
  if (name.empty() || name.find_first_of("\"\r\n\t") != std::string_view::npos) return nullptr;
  const std::string ext = LowerCaseSjis(ExtractFileExt(name));
  if (ext.size() >= name.size()) return nullptr;  // an extension alone names no file
  for (const auto& [extension, kind] : kKinds)
    if (ext == extension) return kind;
  return nullptr;
}

bool IsKeyword(const TLexElem& token, std::string_view keyword) { return token.View() == keyword; }

// The first token of a node, or null when it holds none.
const TLexElem* FirstToken(const TResList& node) {
  for (int32_t i = 0; i < node.Count(); ++i) {
    if (node.IsToken(i)) return node.Token(i);
    if (node.IsNode(i))
      if (const TLexElem* t = FirstToken(*node.Child(i))) return t;
  }
  return nullptr;
}

// The index of the statement group of the nodes that hold a list of statements, or -1.
int32_t StatementGroupOf(const TResList& node) {
  const std::string_view name = node.ClassName();
  if (name == "G_Program" || name == "G_VarBlock") return 2;
  if (name == "G_Block") return 1;
  return -1;
}

}  // namespace

int32_t NameDistance(std::string_view a, std::string_view b) {
  const std::string x = TSymbolTable::FoldCase(a);
  const std::string y = TSymbolTable::FoldCase(b);
  std::vector<int32_t> row(y.size() + 1);
  for (size_t j = 0; j <= y.size(); ++j) row[j] = static_cast<int32_t>(j);
  for (size_t i = 1; i <= x.size(); ++i) {
    int32_t diagonal = row[0];
    row[0] = static_cast<int32_t>(i);
    for (size_t j = 1; j <= y.size(); ++j) {
      const int32_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[y.size()];
}

TSourcePosition TSourceChecks::PositionOf(const char* at) const {
  return SourcePositionOf(text_, at ? at - text_.data() : 0);
}

void TSourceChecks::Warn(const char* at, std::string text, bool masksItsLine) {
  warnings_.push_back({file_, PositionOf(at), std::move(text), masksItsLine});
}

void TSourceChecks::Lexed(const TRTTI&, std::string_view, std::string_view text,
                          const TLexList& tokens) {
  text_ = text;
  CheckSkippedBytes(tokens);
}

void TSourceChecks::CheckSkippedBytes(const TLexList& tokens) {
  // The bytes between tokens that are not blanks, line by line: a quote there began no
  // complete string; anything else starts no token and is dropped.
  struct TLine {
    const char* first = nullptr;  // the first skipped byte
    std::string bytes;            // each skipped byte once, in order
    const char* quote = nullptr;  // a quote that began no string
  };
  std::map<int32_t, TLine> lines;
  // The lexer stops at a zero byte: what follows it is not read at all.
  const char* end = text_.data() + std::min(text_.size(), text_.find('\0'));
  const char* p = text_.data();
  int32_t line = 1;
  for (int32_t t = 0; p < end;) {
    if (t < tokens.Count() && p == tokens[t]->Start) {
      for (; p < tokens[t]->End; ++p) line += *p == '\n';
      ++t;
      continue;
    }
    const auto b = static_cast<unsigned char>(*p);
    if (b == '\n') ++line;
    if (!IsBlank(b)) {
      TLine& l = lines[line];
      if (b == '"') {
        if (!l.quote) l.quote = p;
      } else {
        if (!l.first) l.first = p;
        if (l.bytes.find(static_cast<char>(b)) == std::string::npos)
          l.bytes += static_cast<char>(b);
      }
    }
    ++p;
  }
  for (const auto& [number, l] : lines) {
    if (l.quote) {
      // What follows the quote is read as code: what else is wrong on the line comes of it.
      Warn(l.quote,
           "string without its closing quote: the quote is skipped and the rest of the line is "
           "read as code",
           true);
      continue;
    }
    std::string names;
    for (char c : l.bytes)
      names += (names.empty() ? "" : " ") + SkippedName(static_cast<unsigned char>(c));
    const bool one = l.bytes.size() == 1;
    std::string text = std::string(one ? "skipped character " : "skipped characters ") + names +
                       ": the line is read without " + (one ? "it" : "them");
    const std::string hints = SkippedHints(l.bytes);
    if (!hints.empty()) text += "; " + hints;
    Warn(l.first, std::move(text));
  }
}

void TSourceChecks::Parsed(const TLexList& tokens, const TResList* tree) {
  if (tree)
    CheckTree(*tree);
  else
    CheckDeclarationOrder(tokens);
}

void TSourceChecks::CheckDeclarationOrder(const TLexList& tokens) {
  // The parser reads declarations, then statements (in a method: var lines, then
  // statements); it stops before a declaration that follows a statement, just after the last
  // token it took (or on a `constructor` it took as a name).
  const char* last = tokens.LastAccepted();
  int32_t k = 0;
  while (k < tokens.Count() && tokens[k]->Start != last) ++k;
  if (!last || k >= tokens.Count()) return;
  const TLexElem* at = nullptr;
  if (IsKeyword(*tokens[k], "constructor") && (k == 0 || !IsKeyword(*tokens[k - 1], ".")))
    at = tokens[k];
  else if (k + 1 < tokens.Count())
    for (const char* keyword :
         {"function", "native", "constructor", "destructor", "extends", "var"})
      if (IsKeyword(*tokens[k + 1], keyword)) at = tokens[k + 1];
  if (!at) return;
  if (IsKeyword(*at, "extends"))
    Warn(at->Start, "extends after a declaration or statement: it comes first in a class source");
  else if (IsKeyword(*at, "var"))
    Warn(at->Start,
         "var after a statement: the var lines of a method come before its first "
         "statement");
  else
    Warn(at->Start,
         "declaration after a statement: every function, native, constructor and destructor "
         "comes before the first statement of the class");
}

void TSourceChecks::CheckStatementList(const TResList& statements) {
  for (int32_t i = 1; i < statements.Count(); ++i) {
    const std::string_view before = statements.Child(i - 1)->ClassName();
    if (before != "G_Return" && before != "G_Break") continue;
    const TLexElem* first = FirstToken(*statements.Child(i));
    Warn(first ? first->Start : nullptr, std::string("statement after ") +
                                             (before == "G_Return" ? "return" : "break") +
                                             " in the same block is never run");
    return;
  }
}

void TSourceChecks::CheckTree(const TResList& node) {
  const int32_t group = StatementGroupOf(node);
  if (group >= 0 && node.IsNode(group)) CheckStatementList(*node.Child(group));
  if (std::string_view(node.ClassName()) == "G_Const" && node.IsToken(0)) {
    const TLexElem& token = *node.Token(0);
    const std::string_view text = token.View();
    if (token.Rule && token.Rule->Name == "STRING" && text.size() >= 2) {
      std::string name = DecodeStringLiteral(text.substr(1, text.size() - 2));
      if (FileKindOf(name)) fileNames_.push_back({PositionOf(token.Start), std::move(name)});
    }
  }
  for (int32_t i = 0; i < node.Count(); ++i)
    if (node.IsNode(i)) CheckTree(*node.Child(i));
}

void TSourceChecks::MemberNamed(std::string_view name, const char* at, bool assigned) {
  TMemberUse& use = members_[TSymbolTable::FoldCase(name)];
  if (use.Name.empty()) use.Name = std::string(name);
  if (assigned) {
    use.Assigned = true;
  } else if (!use.Read) {
    use.Read = true;
    use.FirstRead = PositionOf(at);
  }
}

void TSourceChecks::OtherMemberNamed(std::string_view name, bool assigned) {
  if (assigned) otherAssigned_.insert(TSymbolTable::FoldCase(name));
}

void TSourceChecks::MethodCalled(const TFunction& method, int32_t argumentCount, const char* at) {
  const TNormalFunction* f = AsBytecode(&method);
  if (!f) return;  // a native: the player binds it, with whatever arguments it takes
  calls_.push_back({PositionOf(at), f, argumentCount});
}

void TSourceChecks::Failed(int64_t, const std::string&) { failed_ = true; }

const char* TSourceChecks::FileKind(std::string_view name) { return FileKindOf(name); }

}  // namespace kelvo
