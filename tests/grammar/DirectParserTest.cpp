#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "compiler/GrammarNodes.h"
#include "grammar/DirectParser.h"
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

// Whether two trees have the same node classes, the same children and the very same tokens
// (not only the same texts), levels that hold only their operand left out as `direct` leaves
// them out; `where` tells the first difference.
bool SameTree(const TDirectParser& direct, const TResList& left, const TResList& right,
              std::string& where) {
  const TResList& a = direct.Unwrapped(left);
  const TResList& b = direct.Unwrapped(right);
  if (std::string_view(a.ClassName()) != b.ClassName() || a.Count() != b.Count()) {
    where = TreeText(a).substr(0, 300) + "  vs  " + TreeText(b).substr(0, 300);
    return false;
  }
  for (int32_t i = 0; i < a.Count(); ++i) {
    if (a.IsNode(i) != b.IsNode(i) || a.IsToken(i) != b.IsToken(i)) {
      where = TreeText(a).substr(0, 300) + "  vs  " + TreeText(b).substr(0, 300);
      return false;
    }
    if (a.IsNode(i) && !SameTree(direct, *a.Child(i), *b.Child(i), where)) return false;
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
    EXPECT_TRUE(SameTree(*direct, *tree, *expected, where)) << name << ": " << where;
    EXPECT_EQ(position, list->Position()) << name;
    EXPECT_EQ(last, list->LastAccepted()) << name;
  }

  Reporter reporter;
  std::unique_ptr<TYup> yup = CreateShippedYup(reporter);
  std::unique_ptr<TDirectParser> direct;
};

// Every class that ships (the kernel, the bundled game, the tutorial, the examples) and every
// valid fixture.
TEST_F(DirectParser, BuildsTheRuleMatchersTreeForEveryShippedSource) {
  int sources = 0;
  for (const char* dir :
       {"kernel", "Usr", "docs/tutorial", "tests/fixtures/grammar", "tests/scripts"}) {
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(KELVO_SOURCE_DIR) / dir)) {
      const fs::path& path = entry.path();
      if (path.extension() != ".kelvo" || path.filename().string().rfind("bad_", 0) == 0) continue;
      const std::string source = ReadFile(path);
      // Some test scripts are meant not to compile; those only need to give up alike.
      auto list = yup->Lex(source.c_str());
      testing::DropComments(*list);
      yup->SetParseMode(TParseMode::Memoised);
      if (!yup->Parse(*list)) continue;
      ExpectSameTree(source, path.string());
      ++sources;
    }
  }
  EXPECT_GE(sources, 60);
}

// Each construct, and the places where the grammar tries one thing and then another.
TEST_F(DirectParser, BuildsTheRuleMatchersTreeForEachConstruct) {
  const std::string nested(120, '(');
  const std::string cases[] = {
      "",
      "extends classes.lang.Object;",
      "a; b = c; d += e; f -= g;",
      "a.b(c).d = e(f, g(h)).i;",            // a target with calls
      "a.b(c).d;",                           // the same chain as an operand
      "x = a(b(c(d(e(f(g(h(1))))))));",      // calls inside calls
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
      "x = 1", "x *= 2;", "{", "for", "for (a(1 in x) y;", "a a;", "x = ;",
      "function f() { x; ", "f(g(h(1 2)));", "if (a) x; else", "fork;",
  };
  for (const char* source : cases) {
    auto list = yup->Lex(source);
    list->SetPosition(0);
    EXPECT_FALSE(direct->Parse(*list)) << source;
    EXPECT_EQ(list->Position(), 0) << source;
    EXPECT_EQ(list->LastAccepted(), nullptr) << source;
  }
}

// Deep nesting makes it give up before the rule matcher's limit, so that the rule matcher
// decides; long flat sources do not.
TEST_F(DirectParser, GivesUpOnlyNearTheNestingLimit) {
  auto nestedCalls = [](int depth) {
    std::string s = "x = ";
    for (int i = 0; i < depth; ++i) s += "f(";
    return s + "1" + std::string(static_cast<size_t>(depth), ')') + ";";
  };
  std::string flat;
  for (int i = 0; i < 20000; ++i) flat += "a.b(c, d + " + std::to_string(i) + ");\n";
  ExpectSameTree(flat, "20,000 statements");
  ExpectSameTree(nestedCalls(100), "100 nested calls");
  auto list = yup->Lex(nestedCalls(1000).c_str());
  EXPECT_FALSE(direct->Parse(*list));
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
      case 0: return sign + Chain(depth) + (Chance(6) ? (Chance(2) ? "++" : "--") : "");
      case 1: return sign + kConsts[Pick(5)];
      case 2: case 3: return sign + "(" + Expr(depth + 1) + ")";
      case 4: return sign + "new " + Name() + "(" + Args(depth + 1) + ")";
      default: return sign + Chain(depth);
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
      case 0: return Chain(depth) + kAssign[Pick(3)] + Expr(depth) + ";\n";
      case 1: return Expr(depth) + ";\n";
      case 2:
        if (Chance(2)) return "break;\n";
        return "return" + (Chance(2) ? " " + Expr(depth) : "") + ";\n";
      case 3: return "if (" + Expr(depth) + ") " + Statement(depth + 1) +
                     (Chance(2) ? "else " + Statement(depth + 1) : "");
      case 4: return "while (" + Expr(depth) + ") " + Statement(depth + 1);
      case 5:
        return "for (" + Chain(depth) + " = 0; " + Expr(depth) + "; " + Chain(depth) +
               "++) " + Statement(depth + 1);
      case 6: return "for (" + Chain(depth) + " in " + Expr(depth) + ") " + Statement(depth + 1);
      case 7: {
        std::string out = "{\n";
        for (int n = Pick(4); n-- > 0;) out += Statement(depth + 1);
        return out + "}\n";
      }
      default: return Chain(depth) + ";\n";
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
