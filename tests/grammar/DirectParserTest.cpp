#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>

#include "compiler/GrammarNodes.h"
#include "grammar/DirectParser.h"
#include "grammar/GrammarError.h"
#include "grammar/GrammarTestSupport.h"
#include "grammar/TreeText.h"
#include "grammar/Yup.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether the direct parser's tree `a` has the node classes, the children and the very same
// tokens (not only the same texts) of the rule matcher's tree `matched` once the levels that
// hold only their operand are left out of that; `where` tells the first difference.
bool SameTree(const TResList& a, const TResList& matched, std::string& where) {
  const TResList& b = testing::OperandOnly(matched);
  if (std::string_view(a.ClassName()) != b.ClassName() || a.Count() != b.Count()) {
    where = TreeText(a).substr(0, 300) + "  vs  " + TreeText(b).substr(0, 300);
    return false;
  }
  for (int32_t i = 0; i < a.Count(); ++i) {
    if (a.IsNode(i) != b.IsNode(i) || a.IsToken(i) != b.IsToken(i)) {
      where = TreeText(a).substr(0, 300) + "  vs  " + TreeText(b).substr(0, 300);
      return false;
    }
    if (a.IsNode(i) && !SameTree(*a.Child(i), *b.Child(i), where)) return false;
    if (a.IsToken(i) && a.Token(i) != b.Token(i)) {
      where = "token " + a.Token(i)->Text() + " vs " + b.Token(i)->Text();
      return false;
    }
  }
  return true;
}

class DirectParser : public ::testing::Test {
 protected:
  void SetUp() override {
    yup->BuildTrees();
    direct = TDirectParser::Bind(*yup->GramTree(), *yup->LexTree());
    ASSERT_NE(direct, nullptr);
  }

  // Parses `source` with the direct parser itself and with memoised parsing: the direct
  // parser must answer a tree, memoised parsing's without the levels that hold only their
  // operand, and leave the list as memoised parsing does.
  void ExpectSameTree(const std::string& source, const std::string& name,
                      bool dropComments = true) {
    auto list = yup->Lex(source.c_str());
    if (dropComments) testing::DropComments(*list);
    TSyntaxTree tree = direct->Parse(*list);
    ASSERT_TRUE(tree) << name << ": the direct parser gave up";
    const int32_t position = list->Position();
    const char* last = list->LastAccepted();
    list->SetPosition(0);
    list->SetLastAccepted(nullptr);
    yup->SetParseMode(TParseMode::Memoised);
    TSyntaxTree expected = yup->Parse(*list);
    ASSERT_TRUE(expected) << name;
    std::string where;
    EXPECT_TRUE(SameTree(*tree, *expected, where)) << name << ": " << where;
    EXPECT_EQ(position, list->Position()) << name;
    EXPECT_EQ(last, list->LastAccepted()) << name;
  }

  Reporter reporter;
  std::unique_ptr<TYup> yup = CreateShippedYup(reporter);
  std::unique_ptr<TDirectParser> direct;
};

// Every class that ships (the kernel, the bundled game, the tutorial, the examples) and every
// fixture. The component parses each with the direct parser, never falling back.
TEST_F(DirectParser, BuildsTheRuleMatchersTreeForEveryShippedSource) {
  int sources = 0, rejected = 0;
  for (const char* dir :
       {"kernel", "Usr", "docs/tutorial", "tests/fixtures/grammar", "tests/scripts"}) {
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(KELVO_SOURCE_DIR) / dir)) {
      const fs::path& path = entry.path();
      if (path.extension() != ".kelvo") continue;
      const std::string source = ReadFile(path);
      auto list = yup->Lex(source.c_str());
      testing::DropComments(*list);
      yup->SetParseMode(TParseMode::Memoised);
      if (!yup->Parse(*list)) {
        // Sources meant not to compile: the direct parser gives up on them too.
        list->SetPosition(0);
        EXPECT_FALSE(direct->Parse(*list)) << path;
        ++rejected;
        continue;
      }
      ExpectSameTree(source, path.string());
      list->SetPosition(0);
      list->SetLastAccepted(nullptr);
      yup->SetParseMode(TParseMode::Direct);
      EXPECT_TRUE(yup->Parse(*list)) << path;
      ++sources;
    }
  }
  EXPECT_GE(sources, 60);
  EXPECT_GE(rejected, 12);  // the bad_ fixtures
  EXPECT_EQ(yup->DirectFallbacks(), 0);
}

// Each construct, and the places where the grammar tries one thing and then another.
TEST_F(DirectParser, BuildsTheRuleMatchersTreeForEachConstruct) {
  const std::string nested(120, '(');
  const std::string cases[] = {
      "",
      "extends classes.lang.Object;",
      "a; b = c; d += e; f -= g;",
      "a.b(c).d = e(f, g(h)).i;",        // a target with calls
      "a.b(c).d;",                       // the same chain as an operand
      "x = a(b(c(d(e(f(g(h(1))))))));",  // calls inside calls
      "a(b(c(d(e(f(g(h(1)))))))) = 2;",
      "x++; y--; a.b++;",
      "x = -a * !b / c % d + e - f;",
      "x = a < b || c > d && e <= f || g >= h && i == j || k != l;",
      "x = a is B.C; y = new A.B(1, \"s\", null, 2.5);",
      "x = (a + (b * (c)));",
      "x = " + nested + "1" + std::string(120, ')') + ";",
      "if (a) b; if (a) b; else c; if (a) if (b) c; else d;",
      "while (a) { b; { c; } }",
      "for (i = 0; i < n; i++) x; for (a.b in c(d)) { e; }",
      "for (a(1) in x) y;",
      "return; return a + 1;",
      "while (1) { break; }",
      "constructor(1);",
      "function f() { } constructor c(a) { var x, y; var z; x = a; } destructor d() { }\n"
      "native n; function g(a, b, c) { return a; } x = 1;",
  };
  for (const std::string& source : cases) ExpectSameTree(source, source);
  // Comments the compile driver would have dropped: as declarations and as statements.
  ExpectSameTree("/* a */ function f() { } // b\n x; /* c */ y;", "comments", false);
}

TEST_F(DirectParser, GivesUpOnWhatDoesNotParseAndLeavesTheListAlone) {
  const char* cases[] = {
      "x = 1",
      "x *= 2;",
      "{",
      "for",
      "for (a(1 in x) y;",
      "a a;",
      "x = ;",
      "function f() { x; ",
      "f(g(h(1 2)));",
      "if (a) x; else",
      "fork;",
  };
  for (const char* source : cases) {
    auto list = yup->Lex(source);
    list->SetPosition(0);
    EXPECT_FALSE(direct->Parse(*list)) << source;
    EXPECT_EQ(list->Position(), 0) << source;
    EXPECT_EQ(list->LastAccepted(), nullptr) << source;
  }
}

// Deep nesting makes it give up a little before the rule matcher's limit, so that it never
// answers a tree where the rule matcher stops with its nesting error: the rule matcher decides
// there, and the component counts a fallback. Long flat sources parse. The depths are pinned on
// both sides of each limit.
TEST_F(DirectParser, GivesUpOnlyNearTheNestingLimit) {
  std::string flat;
  for (int i = 0; i < 20000; ++i) flat += "a.b(c, d + " + std::to_string(i) + ");\n";
  ExpectSameTree(flat, "20,000 statements");

  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Case {
    const char* name;
    std::function<std::string(int)> source;
    int directDeepest;   // the deepest nesting the direct parser takes
    int matcherDeepest;  // the deepest the rule matcher takes
  };
  // Calls nest deeper in the rule matcher: it matches a call as a target first and reuses that
  // match for the operand, where the direct parser counts the operand's deeper route.
  const Case cases[] = {
      {"calls", [&](int n) { return "x = " + repeat("f(", n) + "1" + repeat(")", n) + ";"; }, 282,
       662},
      {"parentheses", [&](int n) { return "x = " + repeat("(", n) + "1" + repeat(")", n) + ";"; },
       395, 398},
      {"blocks", [&](int n) { return repeat("{", n) + "x;" + repeat("}", n); }, 1317, 1327},
      {"ifs", [&](int n) { return repeat("if (a) ", n) + "x;"; }, 1976, 1991},
  };
  auto matcherParses = [&](const std::string& source) {
    auto list = yup->Lex(source.c_str());
    yup->SetParseMode(TParseMode::Memoised);
    try {
      return static_cast<bool>(yup->Parse(*list));
    } catch (const EGrammarError&) {
      return false;
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectSameTree(c.source(c.directDeepest), "the direct parser's deepest");
    auto deeper = yup->Lex(c.source(c.directDeepest + 1).c_str());
    EXPECT_FALSE(direct->Parse(*deeper));
    EXPECT_TRUE(matcherParses(c.source(c.matcherDeepest)));
    EXPECT_FALSE(matcherParses(c.source(c.matcherDeepest + 1)));
    auto past = yup->Lex(c.source(c.matcherDeepest + 1).c_str());
    EXPECT_FALSE(direct->Parse(*past));
  }
  // One level deeper than the direct parser goes, the component parses with the rule matcher.
  const int64_t before = yup->DirectFallbacks();
  auto deeper = yup->Lex(cases[0].source(cases[0].directDeepest + 1).c_str());
  yup->SetParseMode(TParseMode::Direct);
  EXPECT_TRUE(yup->Parse(*deeper));
  EXPECT_EQ(yup->DirectFallbacks(), before + 1);
}

// Random programs of every construct: where the rule matcher parses one, the direct parser
// gives its tree; where it does not, the direct parser gives up.
class RandomProgram {
 public:
  explicit RandomProgram(uint32_t seed) : random_(seed) {}

  std::string Program() {
    std::string out = Chance(3) ? "extends " + Name() + ";\n" : "";
    for (int n = Pick(3); n-- > 0;) {
      out += Chance(5) ? "constructor" : "function";
      out += " f" + std::to_string(Pick(9)) + "(";
      for (int a = Pick(3); a-- > 0;) out += "a" + std::to_string(a) + (a ? ", " : "");
      out += ") {\n";
      if (Chance(2)) out += "var v, w;\n";
      for (int k = Pick(4); k-- > 0;) out += Statement(0);
      out += "}\n";
    }
    if (Chance(4)) out += "native n;\n";
    for (int k = Pick(6); k-- > 0;) out += Statement(0);
    return out;
  }

 private:
  int Pick(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }
  bool Chance(int inN) { return Pick(inN) == 0; }

  std::string Name() {
    std::string name = std::string(1, static_cast<char>('a' + Pick(4)));
    while (Chance(3)) name += "." + std::string(1, static_cast<char>('a' + Pick(4)));
    return name;
  }
  std::string Args(int depth) {
    std::string out;
    for (int n = Pick(3); n-- > 0;)
      out += (Chance(6) ? Chain(depth) + " = " : "") + Expr(depth) + (n ? ", " : "");
    return out;
  }
  std::string Chain(int depth) {
    std::string out;
    for (int n = 1 + (Chance(3) ? Pick(3) : 0); n-- > 0;) {
      out += Chance(9) ? "constructor" : std::string(1, static_cast<char>('p' + Pick(5)));
      if (Chance(3)) out += "(" + Args(depth + 1) + ")";
      if (n) out += ".";
    }
    return out;
  }
  std::string Term(int depth) {
    static const char* kConsts[] = {"1", "2.5", "\"s\"", "null", "0"};
    std::string sign = Chance(6) ? (Chance(2) ? "-" : "!") : "";
    switch (depth > 4 ? Pick(2) : Pick(6)) {
      case 0:
        return sign + Chain(depth) + (Chance(6) ? (Chance(2) ? "++" : "--") : "");
      case 1:
        return sign + kConsts[Pick(5)];
      case 2:
      case 3:
        return sign + "(" + Expr(depth + 1) + ")";
      case 4:
        return sign + "new " + Name() + "(" + Args(depth + 1) + ")";
      default:
        return sign + Chain(depth);
    }
  }
  std::string Expr(int depth) {
    static const char* kOps[] = {"||", "&&", "!=", "==", ">=", "<=", ">",
                                 "<",  "+",  "-",  "*",  "/",  "%"};
    std::string out = Term(depth);
    for (int n = Pick(3); n-- > 0;) out += std::string(" ") + kOps[Pick(13)] + " " + Term(depth);
    if (Chance(8)) out += " is " + Name();
    return out;
  }
  std::string Statement(int depth) {
    static const char* kAssign[] = {" = ", " += ", " -= "};
    switch (depth > 3 ? Pick(3) : Pick(10)) {
      case 0:
        return Chain(depth) + kAssign[Pick(3)] + Expr(depth) + ";\n";
      case 1:
        return Expr(depth) + ";\n";
      case 2:
        if (Chance(2)) return "break;\n";
        return "return" + (Chance(2) ? " " + Expr(depth) : "") + ";\n";
      case 3:
        return "if (" + Expr(depth) + ") " + Statement(depth + 1) +
               (Chance(2) ? "else " + Statement(depth + 1) : "");
      case 4:
        return "while (" + Expr(depth) + ") " + Statement(depth + 1);
      case 5:
        return "for (" + Chain(depth) + " = 0; " + Expr(depth) + "; " + Chain(depth) + "++) " +
               Statement(depth + 1);
      case 6:
        return "for (" + Chain(depth) + " in " + Expr(depth) + ") " + Statement(depth + 1);
      case 7: {
        std::string out = "{\n";
        for (int n = Pick(4); n-- > 0;) out += Statement(depth + 1);
        return out + "}\n";
      }
      default:
        return Chain(depth) + ";\n";
    }
  }

  std::mt19937 random_;
};

TEST_F(DirectParser, RandomProgramsGiveTheRuleMatchersTree) {
  int parsed = 0;
  for (uint32_t seed = 1; seed <= 400; ++seed) {
    const std::string source = RandomProgram(seed).Program();
    auto list = yup->Lex(source.c_str());
    yup->SetParseMode(TParseMode::Memoised);
    if (yup->Parse(*list)) {
      ExpectSameTree(source, "seed " + std::to_string(seed) + ":\n" + source);
      ++parsed;
    } else {
      list->SetPosition(0);
      EXPECT_FALSE(direct->Parse(*list)) << source;
    }
  }
  EXPECT_GE(parsed, 300);  // the generator writes mostly valid programs
}

TEST(DirectParserBinding, BindsOnlyAGrammarWithTheShippedRules) {
  Reporter reporter;
  TYup yup(reporter);
  yup.SetLexNode(ShippedLexNode());
  yup.SetGramNodeText("Grammar\n Program\n  'NUM\n@\n");
  yup.SetOnCreateList(Yup1CreateList);
  yup.BuildTrees();
  EXPECT_EQ(TDirectParser::Bind(*yup.GramTree(), *yup.LexTree()), nullptr);
  // The component parses such a grammar with the rule matcher.
  auto list = yup.Lex("1");
  auto tree = yup.Parse(*list);
  ASSERT_TRUE(tree);
  EXPECT_EQ(TreeText(*tree), "G_Program(\"1\")");
}

}  // namespace
}  // namespace kelvo
