#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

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
  void ExpectSameTree(const std::string& source, const std::string& name, bool dropComments = true) {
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
  for (const char* dir : {"kernel", "Usr", "docs/tutorial", "tests/fixtures/grammar", "tests/scripts"}) {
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
