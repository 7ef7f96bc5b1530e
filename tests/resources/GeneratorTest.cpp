// Placed objects: generators brought up by init() in two passes, written back when a page is
// saved, set from scripts, and the page initialiser that generate() writes, caches and runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Files.h"
#include "resources/ClassResource.h"
#include "resources/Generator.h"
#include "resources/ResourceTree.h"
#include "support/KernelFixture.h"
#include "vm/Rtti.h"

namespace kelvo::testing {
namespace {

using Lines = std::vector<std::string>;

// A placed character: the constructor's parameter is speed; onGenerate counts its calls and
// onSaveToGen writes x back.
const char* const kBall =
    "extends classes.game.Char;\n"
    "constructor init(speed) { x = 0; y = 0; spd = speed; generated = 0; }\n"
    "function onGenerate() { generated = generated + 1; }\n"
    "function onSaveToGen() { saveAttr(\"x\", x); }\n";

class GeneratorTest : public KernelFixture {
 protected:
  GeneratorTest() {
    Boot();
    AddClass("Ball", kBall);
    AddClass("Pair",
             "extends classes.game.Char;\nconstructor init(a, b) { first = a; second = b; }\n");
    // Calls the generator natives the way the kernel's own methods do.
    AddClass("Probe",
             "extends classes.game.Char;\n"
             "function change(g, n, v) { _changeAttr(g, n, v); }\n"
             "function changeShort(g, n) { _changeAttr(g, n); }\n");
  }

  // Attaches the page resources "usr" from markup (UTF-8).
  void Page(const std::string& markup) {
    TResource* root = system->Tree.Root();
    if (TResource* old = root->findChild("usr")) root->removeChild(old);
    ASSERT_NE(root->addChild(system->Tree.parseResource(Utf8ToSjis(markup))), nullptr);
  }
  TGenerator& Generator(const std::string& dotted) {
    auto* g = dynamic_cast<TGenerator*>(system->Tree.Lookup(dotted));
    EXPECT_NE(g, nullptr) << dotted;
    return *g;
  }
  std::string Saved(TGenerator& g) {
    std::vector<std::string> lines;
    g.save(lines, "  ", 0);
    EXPECT_EQ(lines.size(), 1u);
    return lines.empty() ? "" : SjisToUtf8(lines[0]);
  }
};

TEST_F(GeneratorTest, InitCreatesTheObjectThenSetsItUp) {
  Page(R"(<resourcelist name="usr"><resourcelist name="gen">)"
       R"(<generator className="Ball" name="$b" const_speed="3" inst_x="10" inst_nosuch="5"/>)"
       R"(<generator className="Pair" name="$p" const_b="7" const_c="9"/>)"
       R"(</resourcelist></resourcelist>)");
  TGenerator& b = Generator("usr.gen.$b");

  // First pass: created with the constructor's arguments, waiting for setup.
  TInitContext first;
  b.initStep(first);
  EXPECT_EQ(first.pending, 1);
  EXPECT_EQ(b.genState, TGenerator::kCreated);
  EXPECT_EQ(Run("extends Object; print($b.spd); print($b.x); print($b.generated);"),
            (Lines{"3", "0", "0"}));

  // Second pass: members set (the one the class lacks left out), generator handed over.
  TInitContext second;
  b.initStep(second);
  EXPECT_EQ(second.done, 1);
  EXPECT_EQ(b.genState, TGenerator::kNotCreated);
  EXPECT_EQ(Run("extends Object; print($b.x); print($b.generated); print($b._generator);"),
            (Lines{"10", "1", "TGenerator"}));
  EXPECT_EQ(b.instAttrs, (Lines{"x=10", "nosuch=5"}));

  // A parameter without an attribute gets null; attributes for no parameter are unused.
  EXPECT_TRUE(system->Tree.Lookup("usr")->init()) << Boxes();
  EXPECT_EQ(Run("extends Object; print($p.first); print($p.second);"), (Lines{"null", "7"}));
  EXPECT_TRUE(boxes.empty()) << Boxes();
}

TEST_F(GeneratorTest, SavingAsksTheObjectAndWritesInstBeforeConst) {
  Page(R"(<resourcelist name="usr"><resourcelist name="gen">)"
       R"(<generator className="Ball" name="$b" const_speed="3" inst_x="10" inst_nosuch="5"/>)"
       R"(</resourcelist></resourcelist>)");
  ASSERT_TRUE(system->Tree.Lookup("usr")->init());
  TGenerator& b = Generator("usr.gen.$b");

  // onSaveToGen writes x back (moving it to the end); the attribute the class lacks stays.
  Run("extends Object; $b.x = 42;");
  EXPECT_EQ(Saved(b), R"(<generator className="Ball" name="$b" inst_nosuch="5" inst_x="42")"
                      R"( const_speed="3"/>)");

  // _n_setGenAttr stores the value as source: a string in quotes, written escaped.
  Run("extends Object; _n_setGenAttr($b._generator, \"title\", \"a<b>\");");
  EXPECT_EQ(b.instAttrs.back(), "title=\"a<b>\"");
  EXPECT_EQ(Saved(b), R"(<generator className="Ball" name="$b" inst_nosuch="5")"
                      R"( inst_title="%22a%3cb%3e%22" inst_x="42" const_speed="3"/>)");

  // What was written reads back to the same attributes.
  const std::string text = b.generatorText();
  TResourcePtr copy = system->Tree.parseResource(text);
  auto* g = dynamic_cast<TGenerator*>(copy.get());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->instAttrs, b.instAttrs);
  EXPECT_EQ(g->constAttrs, b.constAttrs);
  EXPECT_EQ(g->generatorText(), text);
}

TEST_F(GeneratorTest, SetInstAttrMovesReplacesAndRemoves) {
  Page(R"(<resourcelist name="usr"><generator className="Ball" name="$b" inst_x="1" inst_y="2"/>)"
       R"(</resourcelist>)");
  TGenerator& b = Generator("usr.$b");
  struct Step {
    const char* name;
    const char* value;
    Lines after;
  };
  const std::vector<Step> steps = {
      {"x", "5", {"y=2", "x=5"}},  // moved to the end
      {"z", "\"s\"", {"y=2", "x=5", "z=\"s\""}},
      {"y", "", {"x=5", "z=\"s\""}},  // an empty value removes it
      {"x", "6", {"z=\"s\"", "x=6"}},
      {"a b", "1", {"z=\"s\"", "x=6"}},  // no attribute name: refused
      {"", "1", {"z=\"s\"", "x=6"}},
  };
  for (const Step& s : steps) {
    b.setInstAttr(s.name, s.value);
    EXPECT_EQ(b.instAttrs, s.after) << s.name << "=" << s.value;
  }
}

TEST_F(GeneratorTest, ChangeAttrNeedsAGenerator) {
  Page(
      R"(<resourcelist name="usr"><generator className="Ball" name="$b" inst_x="1"/></resourcelist>)");
  ASSERT_TRUE(system->Tree.Lookup("usr")->init());
  // Source text is stored as given; fewer than three arguments do nothing.
  Run("extends Object; p = new Probe(); p.change($b._generator, \"y\", \"1+2\");"
      "p.changeShort($b._generator, \"x\"); $b.saveAttr(\"z\", \"$b\");");
  EXPECT_EQ(Generator("usr.$b").instAttrs, (Lines{"x=1", "y=1+2", "z=$b"}));
  for (const char* arg : {"5", "$b", "getResource(\"usr\").getTObject()"}) {
    boxes.clear();
    Run(std::string("extends Object; p = new Probe(); p.change(") + arg + ", \"x\", \"1\");", 2);
    EXPECT_NE(Boxes().find("invalid generator at chattr"), std::string::npos) << arg << Boxes();
  }
}

// Generators that cannot place their object end in a message and a failed initialisation.
TEST_F(GeneratorTest, BadGeneratorsFailWithAMessage) {
  struct Case {
    const char* generator;
    const char* message;  // part of a message box (UTF-8); "" any box; nullptr none checked
  };
  const std::vector<Case> cases = {
      {R"(className="Nope" name="$b")", "クラスNopeはありません。オブジェクトの作成を中止します"},
      {R"(className="classes" name="$b")", nullptr},  // a list, not a class
      {R"(className="Ball" name="b; $x=1")", "は$で始まる変数名ではありません"},
      {R"g(className="Ball" name="$b" const_speed=")(")g", ""},  // does not compile
      {R"(className="Ball" name="$b" inst_x="1 +* 2")", ""},
      {R"g(className="Ball" name="$b" inst_x="nosuchname()")g", ""},  // run-time error
  };
  for (const Case& c : cases) {
    boxes.clear();
    Page(std::string(R"(<resourcelist name="usr"><generator )") + c.generator +
         "/></resourcelist>");
    EXPECT_THROW(system->Tree.Lookup("usr")->init(), EResourceError) << c.generator;
    if (c.message == nullptr) continue;
    if (*c.message == 0)
      EXPECT_FALSE(boxes.empty()) << c.generator;
    else
      EXPECT_NE(Boxes().find(c.message), std::string::npos) << c.generator << Boxes();
  }
}

TEST_F(GeneratorTest, AnUncompiledClassRaises) {
  Page(R"(<resourcelist name="usr"><class name="Late" src="missing_parent.kelvo"/>)"
       R"(<generator className="usr.Late" name="$l"/></resourcelist>)");
  auto* cls = ClassOf(system->Tree.Lookup("usr.Late"));
  ASSERT_NE(cls, nullptr);
  try {
    Generator("usr.$l").createObject();
    FAIL() << "no error";
  } catch (const EResourceError& e) {
    EXPECT_EQ(SjisToUtf8(e.what()),
              "usr.Lateはコンパイルされていないので、オブジェクトを生成できません");
  }
}

TEST_F(GeneratorTest, DestroyingTheGeneratorClearsTheObjectsLink) {
  Page(R"(<resourcelist name="usr"><generator className="Ball" name="$b"/></resourcelist>)");
  ASSERT_TRUE(system->Tree.Lookup("usr")->init());
  EXPECT_EQ(Run("extends Object; print($b._generator);"), Lines{"TGenerator"});
  system->Tree.deleteResource("usr.$b");
  EXPECT_EQ(Run("extends Object; print($b._generator); print($b.x);"), (Lines{"null", "0"}));
}

// ---- The page initialiser ----

class GeneratePageTest : public GeneratorTest {
 protected:
  GeneratePageTest() {
    system->Boot.currentPageFile = dir.Write("stage1.cmml", "<resourcelist name=\"usr\"/>");
    Page(
        R"(<resourcelist name="usr"><resourcelist name="gen">)"
        R"(<generator className="Ball" name="$a" inst_x="1"/>)"
        R"(<resourcelist name="sub"><generator className="Ball" name="$s" inst_x="2"/></resourcelist>)"
        R"(</resourcelist><globalvalue name="$lives" value="3"/></resourcelist>)");
  }
  void Generate(int designMode) {
    Run("extends Object; $chars = new Array(); $_design_mode = " + std::to_string(designMode) +
        ";");
    const bool placed = generatePage(*system);
    EXPECT_EQ(placed, !system->Boot.placementsFailed);
  }
  std::string CacheFile() { return PageInitialiserFile(*system); }
};

TEST_F(GeneratePageTest, CreatesEveryObjectBeforeSettingAnyUp) {
  Generate(0);
  EXPECT_TRUE(boxes.empty()) << Boxes();
  // The object of usr.gen appeared (its process started); the one of the sub-list was set
  // up but is neither shown nor listed. The checkpoint is the last setup's number.
  EXPECT_EQ(Run("extends Object; print($chars.size()); print($chars.get(0) == $a);"
                "print($a._proc is Process); print($a.x); print($a.generated);"
                "print($s.x); print($s.generated); print($s._proc); print($lives);"
                "print($_exec_checkPoint);"),
            (Lines{"1", "1", "1", "1", "1", "2", "1", "null", "3", "6"}));

  // Three placements: two objects and the page's global value, in the order of the page.
  const std::optional<std::string> text = ReadFileBytes(CacheFile());
  ASSERT_TRUE(text.has_value());
  const std::string created = "{\r\n$a=new Ball();\r\n$_exec_checkPoint=1;\r\n}\r\n";
  EXPECT_NE(text->find(created), std::string::npos) << *text;
  EXPECT_LT(text->find(created), text->find("{\r\n$s=new Ball();\r\n$_exec_checkPoint=2;"));
  EXPECT_LT(text->find(created), text->find("{\r\n$lives=3;\r\n$_exec_checkPoint=3;"));
  EXPECT_NE(text->find("{\r\n$a.x=1;\r\n"
                       "$a.setGenerator( getResource(\"usr.gen.$a\").getTObject() );\r\n"
                       "$a.onGenerate();\r\n"
                       "if ($_design_mode==0) { appear($a); }else $chars.add($a);\r\n"
                       "$_exec_checkPoint=4;\r\n}"),
            std::string::npos)
      << *text;
  EXPECT_EQ(text->find("appear($s)"), std::string::npos);
  EXPECT_NE(text->find("_units=3;"), std::string::npos);
}

// The initialiser's shape: each placement a block of its own, chosen by _unit through a tree
// of comparisons, long blocks split into blocks of blocks.
TEST(PageInitialiserText, PlacementsAreBlocksChosenByComparisons) {
  const std::vector<TPlacement> placements{
      {{"$a=new A();"}, {"$a.go();"}}, {{"$b=1;"}, {}}, {{"$c=new C();"}, {"$c.go();"}}};
  EXPECT_EQ(PageInitialiserText(placements, "// mark\r\n"),
            "extends Object;\r\n"
            "function _create() {\r\n"
            "if (_unit<1)\r\n{\r\n$a=new A();\r\n$_exec_checkPoint=1;\r\n}\r\n"
            "else\r\nif (_unit<2)\r\n{\r\n$b=1;\r\n$_exec_checkPoint=2;\r\n}\r\n"
            "else\r\n{\r\n$c=new C();\r\n$_exec_checkPoint=3;\r\n}\r\n"
            "}\r\n"
            "function _setup() {\r\n"
            "if (_unit<1)\r\n{\r\n$a.go();\r\n$_exec_checkPoint=4;\r\n}\r\n"
            "else\r\nif (_unit<2)\r\n{\r\n$_exec_checkPoint=5;\r\n}\r\n"
            "else\r\n{\r\n$c.go();\r\n$_exec_checkPoint=6;\r\n}\r\n"
            "}\r\n"
            "$_exec_checkPoint=-1;\r\n_units=3;\r\n_unit=0;\r\n// mark\r\n");
  EXPECT_EQ(PageInitialiserText({}, ""),
            "extends Object;\r\nfunction _create() {\r\n}\r\nfunction _setup() {\r\n}\r\n"
            "$_exec_checkPoint=-1;\r\n_units=0;\r\n_unit=0;\r\n");

  // A placement of 2,500 statements: no block holds more than 1,000.
  std::vector<TPlacement> one(1);
  one[0].create.assign(2500, "$x=1;");
  const std::string text = PageInitialiserText(one, "");
  int depth = 0, most = 0;
  std::vector<int> statements{0};
  for (size_t at = 0; (at = text.find_first_of("{};", at)) != std::string::npos; ++at) {
    if (text[at] == '{') {
      statements.push_back(0);
      most = std::max(most, ++depth);
    } else if (text[at] == '}') {
      EXPECT_LE(statements.back(), 1000);
      statements.pop_back();
      ++statements.back();  // a block is a statement of the block around it
      --depth;
    } else {
      ++statements.back();
    }
  }
  EXPECT_EQ(most, 3);  // the function, the placement, its blocks of 1,000
}

TEST_F(GeneratePageTest, DesignModeListsTheObjectsWithoutStartingThem) {
  Generate(1);
  EXPECT_EQ(
      Run("extends Object; print($chars.size()); print($chars.get(0) == $a); print($a._proc);"),
      (Lines{"1", "1", "null"}));
}

TEST_F(GeneratePageTest, TheCacheIsReusedUntilThePageChanges) {
  Generate(0);
  Generator("usr.gen.$a").setInstAttr("x", "5");
  // The page file is older than the cache: the cached placements are used.
  Generate(0);
  EXPECT_EQ(Run("extends Object; print($a.x);"), Lines{"1"});

  // The page file written after the cache: the initialiser is written again.
  namespace fs = std::filesystem;
  const fs::path page = ToPosixPath(system->Boot.currentPageFile);
  fs::last_write_time(page,
                      fs::last_write_time(ToPosixPath(CacheFile())) + std::chrono::seconds(2));
  Generate(0);
  EXPECT_EQ(Run("extends Object; print($a.x);"), Lines{"5"});

  // A missing cache is written too.
  DeleteFile(CacheFile());
  Generator("usr.gen.$a").setInstAttr("x", "6");
  Generate(0);
  EXPECT_EQ(Run("extends Object; print($a.x);"), Lines{"6"});
}

TEST_F(GeneratePageTest, PagesWhoseNamesDifferInLeftOutCharactersDoNotShareTheirPlacements) {
  const std::string other = dir.Write("stage-1.cmml", "<resourcelist name=\"usr\"/>");
  Generate(0);  // stage1.cmml, x=1
  // stage-1.cmml differs only in a character the cache name leaves out: its cache is its own.
  const std::string cache = CacheFile();
  system->Boot.currentPageFile = other;
  EXPECT_NE(CacheFile(), cache);
  Generator("usr.gen.$a").setInstAttr("x", "7");
  Generate(0);
  EXPECT_EQ(Run("extends Object; print($a.x);"), Lines{"7"});
}

// A cache written in the shape of an older player (one run of snippets, marked with the page
// alone) is not taken for the placements: it is written again.
TEST_F(GeneratePageTest, AnInitialiserOfAnotherShapeIsWrittenAgain) {
  const std::string old =
      "extends Object; $_exec_checkPoint=-1;\r\n$a=new Ball();\r\n"
      "$_exec_checkPoint=1;\r\n// " +
      system->Boot.currentPageFile + "\r\n";
  ASSERT_TRUE(WriteFileBytes(CacheFile(), old));
  namespace fs = std::filesystem;
  fs::last_write_time(
      ToPosixPath(CacheFile()),
      fs::last_write_time(ToPosixPath(system->Boot.currentPageFile)) + std::chrono::seconds(2));
  Generate(0);
  EXPECT_EQ(Run("extends Object; print($chars.size()); print($a.x);"), (Lines{"1", "1"}));
  EXPECT_NE(ReadFileBytes(CacheFile())->find("_units=3;"), std::string::npos);
}

// An error in a placement ends that placement only: a constructor that fails leaves its
// object out (and its setup is not tried), a failing onGenerate leaves its object set up but
// not started, and every other object of the page starts.
TEST_F(GeneratePageTest, AnErrorEndsOnlyItsPlacement) {
  AddClass("Broken", "extends classes.game.Char;\nconstructor init() { var n; n.go(); }\n");
  AddClass("Sulky", "extends classes.game.Char;\nfunction onGenerate() { var n; n.go(); }\n");
  Page(R"(<resourcelist name="usr"><resourcelist name="gen">)"
       R"(<generator className="Broken" name="$first"/>)"
       R"(<generator className="Sulky" name="$second" inst_x="5"/>)"
       R"(<generator className="Ball" name="$a" inst_x="4"/>)"
       R"(</resourcelist></resourcelist>)");
  Generate(0);
  EXPECT_NE(boxes.size(), 0u);  // both errors are reported
  EXPECT_EQ(Run("extends Object; print($first); print($second.x); print($second._proc);"
                "print($chars.size()); print($chars.get(0) == $a); print($a.x);"),
            (Lines{"null", "5", "null", "1", "1", "4"}));
  EXPECT_FALSE(system->Boot.placementsFailed);
}

TEST_F(GeneratePageTest, AnInitialiserThatDoesNotCompileIsReported) {
  Generator("usr.gen.$a").setInstAttr("x", "1 +* 2");
  Generate(0);
  // The compile error names the initialiser file; nothing was placed, and the page failed.
  EXPECT_NE(Boxes().find("init_"), std::string::npos) << Boxes();
  EXPECT_EQ(Run("extends Object; print($chars.size()); print($a);"), (Lines{"0", "null"}));
  EXPECT_TRUE(system->Boot.placementsFailed);
}

TEST_F(GeneratePageTest, BadGeneratorsAreLeftOutOfThePage) {
  Page(R"(<resourcelist name="usr"><resourcelist name="gen">)"
       R"(<generator className="Nope" name="$n"/>)"
       R"(<generator className="Ball" name="not a global"/>)"
       R"(<generator className="Ball" name="$a" inst_x="4"/>)"
       R"(<resourcelist name="q%22uo\te"><generator className="Ball" name="$q" inst_x="9"/>)"
       R"(</resourcelist></resourcelist></resourcelist>)");
  Generate(0);
  EXPECT_NE(Boxes().find("$nのクラスNopeはありません。オブジェクトの作成を中止します"),
            std::string::npos)
      << Boxes();
  EXPECT_NE(Boxes().find("ジェネレータの名前not a global"), std::string::npos) << Boxes();
  // A list whose name holds a quote and a backslash still hands its object the generator.
  EXPECT_EQ(Run("extends Object; print($chars.size()); print($a.x); print($n); print($q.x);"
                "print($q._generator);"),
            (Lines{"1", "4", "null", "9", "TGenerator"}));
}

}  // namespace
}  // namespace kelvo::testing
