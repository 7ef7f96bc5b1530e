// Custom resources read and saved back, the resource and markup objects scripts get
// (CustomResource, BuiltInResource, CMML), and pattern resources numbering their sheets.
#include <gtest/gtest.h>

#include "graphics/Graphics.h"
#include "natives/ResourceNatives.h"
#include "resources/CustomResource.h"
#include "resources/PatternResource.h"
#include "resources/ResourceTree.h"
#include "resources/SGML.h"
#include "support/BitmapFiles.h"
#include "support/KernelFixture.h"

namespace kelvo::testing {
namespace {

using Lines = std::vector<std::string>;

// The constructor boots the kernel and then adds two custom resource kinds. Each test attaches its
// own "usr" list under the root.
class CustomResourceTest : public KernelFixture {
 protected:
  CustomResourceTest() {
    // Boot must run first, because AddCustomClass looks up classes.customres in the booted tree.
    Boot();
    // A custom resource kind with a string member, and one whose onInit is scripted.
    AddCustomClass("stage", "extends classes.customres.CustomResource;\ntitle = null;\n");
    // onInit returns 1 on its first call and answer from the second call on. The tests show that
    // answer 2 lets init() finish and answer 3 makes it raise, each after two calls.
    AddCustomClass("slow",
                   "extends classes.customres.CustomResource;\n"
                   "function onInit() { asked = asked + 1; if (asked < 2) return 1; return answer; }\n"
                   "asked = 0; answer = 2;\n");
  }
  // The source is written in SJIS to the scratch directory and registered as a <class> entry under
  // classes.customres. init() readies the entry before scripts use it. A failed ASSERT returns
  // early from this void helper.
  void AddCustomClass(const std::string& name, const std::string& source) {
    const std::string src = dir.Write(name + ".kelvo", Utf8ToSjis(source));
    TResource* list = system->Tree.Lookup("classes.customres");
    ASSERT_NE(list, nullptr);
    TResource* r = list->addChild(
        system->Tree.parseResource("<class name=\"" + name + "\" src=\"" + src + "\"/>"));
    ASSERT_NE(r, nullptr);
    r->init();
  }
  // Any earlier "usr" list is removed first, so repeated calls replace it rather than add a
  // duplicate. The markup is converted to SJIS and wrapped in the list. The new list, or null, is
  // returned.
  TResource* Attach(const std::string& markup) {
    TResource* root = system->Tree.Root();
    if (TResource* old = root->findChild("usr")) root->removeChild(old);
    return root->addChild(system->Tree.parseResource(
        "<resourcelist name=\"usr\">" + Utf8ToSjis(markup) + "</resourcelist>"));
  }
  // save() runs with indent "  " at level 0. Each line is turned back into UTF-8 and followed by
  // "|", so line breaks show in one string.
  std::string Saved(const std::string& dotted) {
    std::vector<std::string> lines;
    system->Tree.Lookup(dotted)->save(lines, "  ", 0);
    std::string all;
    for (const std::string& line : lines) all += SjisToUtf8(line) + "|";
    return all;
  }
};

TEST_F(CustomResourceTest, PageEntriesAreSavedBackAsTheyWereRead) {
  ASSERT_NE(Attach(R"(<page name="$page_a" src="a.cmml"/>)"), nullptr);
  TResource* page = system->Tree.Lookup("usr.$page_a");
  ASSERT_NE(dynamic_cast<TCustomResource*>(page), nullptr);
  // Its object is the page class's, pointing back at the resource.
  EXPECT_EQ(Run("extends Object; o = getResource(\"usr.$page_a\"); print(o.getClassName());"
                "print(o.getName()); print(o.getFullPath()); print(o.getURL());"),
            (Lines{"page", "$page_a", "usr.$page_a", SjisToUtf8(page->src())}));
  EXPECT_EQ(Saved("usr.$page_a"), R"(<page name="$page_a" src="a.cmml"/>|)");
}

TEST_F(CustomResourceTest, StringMembersTravelAsResinstElements) {
  ASSERT_NE(Attach(R"(<stage name="s1" src="a.cmml">)"
                   R"(<resinst type="string" name="title" value="Stage 1"/>)"
                   R"(<resinst type="int" name="asked" value="5"/><other name="title" value="x"/>)"
                   R"(</stage>)"),
            nullptr);
  EXPECT_EQ(Run("extends Object; print(getResource(\"usr.s1\").title);"), Lines{"Stage 1"});
  // Only the string member "title" is written back. The int resinst and the <other> element are
  // dropped. The save line holds its own CRLF before the resinst.
  EXPECT_EQ(Saved("usr.s1"),
            "<stage name=\"s1\" src=\"a.cmml\">\r\n"
            " <resinst type=\"string\" name=\"title\" value=\"Stage 1\"/></stage>|");

  // Any text survives the round trip, quotes and angle brackets included.
  Run("extends Object; getResource(\"usr.s1\").title = \"say \" + \"\\\"<hi>\\\" 100%\";");
  // Saving with an empty indent and attaching lines[0] re-parses the saved text, which tests the
  // round trip.
  std::vector<std::string> lines;
  system->Tree.Lookup("usr.s1")->save(lines, "", 0);
  ASSERT_NE(Attach(lines[0]), nullptr);
  EXPECT_EQ(Run("extends Object; print(getResource(\"usr.s1\").title);"),
            Lines{"say \"<hi>\" 100%"});

  // Without string members the element closes itself.
  Run("extends Object; getResource(\"usr.s1\").title = 3;");
  EXPECT_EQ(Saved("usr.s1"), R"(<stage name="s1" src="a.cmml"/>|)");
}

TEST_F(CustomResourceTest, OnInitDecidesWhenTheResourceIsReady) {
  struct Case {
    int answer;
    bool ready;  // init() returns; otherwise it raises
    int asked;
  };
  for (const Case& c : {Case{2, true, 2}, Case{3, false, 2}}) {
    // A fresh Attach per case resets asked to 0.
    TResource* usr = Attach(R"(<slow name="w"/>)");
    ASSERT_NE(usr, nullptr);
    Run("extends Object; getResource(\"usr.w\").answer = " + std::to_string(c.answer) + ";");
    if (c.ready)
      EXPECT_TRUE(usr->init());
    else
      EXPECT_THROW(usr->init(), EResourceError);
    // Both cases reach two onInit calls, whether init() returned or raised.
    EXPECT_EQ(Run("extends Object; print(getResource(\"usr.w\").asked);"),
              Lines{std::to_string(c.asked)});
  }
}

TEST_F(CustomResourceTest, UnknownTagsAndOldRankingEntriesAreRefused) {
  AddCustomClass("Ranking", "extends classes.customres.CustomResource;\n");
  // The Ranking kind is registered above, so only its browserURL attribute triggers the
  // old-version message. nosuchkind is refused outright.
  TResource* usr = Attach(R"(<nosuchkind name="x"/><Ranking name="r" browserURL="http://x"/>)");
  ASSERT_NE(usr, nullptr);
  EXPECT_NE(Boxes().find("nosuchkindは不正なタグ名です"), std::string::npos) << Boxes();
  EXPECT_NE(
      Boxes().find("このページファイルはバージョンが古いため、ネットランキング機能が利用できません"),
      std::string::npos);
  EXPECT_EQ(system->Tree.Lookup("usr.x"), nullptr);
  // The old entry has no object, is ready at once and keeps its tag when saved.
  TResource* ranking = system->Tree.Lookup("usr.r");
  ASSERT_NE(ranking, nullptr);
  EXPECT_NE(ranking->objectCell.Tag, vkObject);
  // Earlier boxes are cleared, so only messages from init() count.
  boxes.clear();
  EXPECT_TRUE(usr->init());
  EXPECT_TRUE(boxes.empty()) << Boxes();
  // The browserURL attribute is not written back.
  EXPECT_EQ(Saved("usr.r"), R"(<Ranking name="r"/>|)");
}

TEST_F(CustomResourceTest, ResourceNativesWantAResource) {
  AddCustomClass("probe",
                 "extends classes.customres.CustomResource;\n"
                 "function name(r) { return _n_getName(r); }\n"
                 "function url(r) { return _n_getURL(r); }\n"
                 "function path(r) { return _n_getFullPath(r); }\n");
  Attach(R"(<globalvalue name="$g" value="1"/><resourcelist name="three">)"
         R"(<globalvalue name="$x"/><globalvalue name="$y"/><page name="p"/></resourcelist>)");
  // The prints, in order: the list has 3 sub-resources, and its third is the page entry. A global
  // value's sub-resource list fails the Array test (0). The natives give 0 for a number and for
  // the path string "usr", and only a real resource, a.get(0), yields its full path.
  EXPECT_EQ(Run("extends Object;"
                "print(getResource(\"usr.three\").getSubResources().size());"
                "a = getResource(\"usr.three\").getSubResources(); print(a.get(2));"
                "print(getResource(\"usr.$g\").getSubResources() is Array);"
                "c = new classes.customres.probe(); print(c.name(5));"
                "print(c.url(\"usr\")); print(c.path(a.get(0)));"),
            (Lines{"3", "TCustomResource", "0", "0", "0", "usr.three.$x"}));
}

// ---- Markup objects ----

class CMMLTest : public CustomResourceTest {
 protected:
  // Hands the element to scripts as the CMML object in $e.
  void Publish(TSGML& element) {
    TScriptValue wrapped;
    // After the global takes the wrapped value, the local is set to null.
    WrapElement(system->Tree, element, wrapped);
    SetGlobal(system->Tree, "$e", wrapped);
    SetNull(wrapped);
  }
};

TEST_F(CMMLTest, ScriptsReadAndBuildElements) {
  const char* text = R"(<list kind="a"><item n="1"/><item n="2"/></list>)";
  std::unique_ptr<TSGML> root = TSGML::readElement(text);
  Publish(*root);
  // getAttr("KIND") finds the attribute written as kind, so attribute names match without regard
  // to case.
  EXPECT_EQ(Run("extends Object; print($e.getTagName()); print($e.getAttr(\"KIND\"));"
                "s = $e.getSubItems(); print(s.size()); print(s.get(1).getAttr(\"n\"));"
                "$e.setAttr(\"kind\", \"b\"); $e.setTagName(\"menu\");"
                "n = s.get(0).addSubItem(\"leaf\"); print(n.getTagName()); n.setAttr(\"v\", \"1\");"),
            (Lines{"list", "a", "2", "2", "leaf"}));
  // toText puts each sub-item on a new line after CRLF, indented one space per level.
  EXPECT_EQ(root->toText(),
            "<menu kind=\"b\">\r\n <item n=\"1\">\r\n  <leaf v=\"1\"/> </item> <item n=\"2\"/></menu>");

  // An element without sub-items has an empty list; adding creates it.
  std::unique_ptr<TSGML> bare = std::make_unique<TSGML>("e");
  Publish(*bare);
  EXPECT_EQ(Run("extends Object; print($e.getSubItems().size()); print($e.addSubItem(\"item\").getTagName());"
                "print($e.getSubItems().size());"),
            (Lines{"0", "item", "1"}));
  // The sub-item list was absent before addSubItem and exists afterwards.
  ASSERT_TRUE(bare->subItems.has_value());
  EXPECT_EQ(bare->toText(), "<e>\r\n <item/></e>");
}

TEST_F(CMMLTest, AnElementThatIsGoneIsNoLongerReached) {
  auto element = std::make_unique<TSGML>("gone");
  Publish(*element);
  // The element is freed while $e still holds its wrapper.
  element.reset();
  // The object's host pointer finds nothing: the natives do nothing, and the methods answer
  // what a native that does nothing leaves, the object itself.
  EXPECT_EQ(Run("extends Object; print($e.getTagName() == $e); $e.setAttr(\"a\", \"b\");"
                "print($e.getSubItems() == $e); print($e.addSubItem(\"x\") == $e);"),
            (Lines{"1", "1", "1"}));
  // A tag text that breaks the tag: the element left open is said, and added empty.
  auto other = std::make_unique<TSGML>("o");
  Publish(*other);
  EXPECT_EQ(Run("extends Object; print($e.addSubItem(\">\").getTagName());"), Lines{""});
  EXPECT_NE(Boxes().find("invalid Tag : />"), std::string::npos) << Boxes();
  // The broken tag's element is kept with an empty tag name.
  EXPECT_EQ(other->toText(), "<o>\r\n </></o>");
}

// ---- Pattern resources ----

class PatternResourceTest : public CustomResourceTest {
 protected:
  // A sheet of `frames` patterns, written as a bitmap.
  std::string SheetFile(const std::string& name, int frames) {
    // The sheet is (20 * frames + 4) by 12 pixels on grey. Pattern i is a blue 8x8 square at x = 2
    // + 20i with a white 6x6 inside. For example, 3 frames give a 64x12 sheet.
    TSurface s(20 * frames + 4, 12);
    s.Fill(0x808080);
    for (int i = 0; i < frames; ++i) {
      s.FillRect(2 + 20 * i, 2, 2 + 20 * i + 8, 10, 0x0000FF);
      s.FillRect(3 + 20 * i, 3, 3 + 20 * i + 6, 9, 0xFFFFFF);
    }
    return dir.Write(name, Bmp24(s));
  }
  int32_t Count() { return system->Graphics->TotalPatternCount(); }
};

TEST_F(PatternResourceTest, SheetsAreNumberedInLoadOrder) {
  SheetFile("three.bmp", 3);
  SheetFile("two.bmp", 2);
  // The count is taken first, because the booted kernel may already hold patterns.
  const int32_t before = Count();
  TResource* usr = Attach(R"(<resourcelist name="patterns">)"
                          R"(<cpattern name="$pat_a" src="three.bmp"/><cpattern name="$pat_b" src="two.bmp"/>)"
                          R"(</resourcelist>)");
  ASSERT_NE(usr, nullptr);
  // The paths were resolved against the base directory of the text: the program directory.
  EXPECT_TRUE(usr->init());
  EXPECT_TRUE(boxes.empty()) << Boxes();
  // Numbers follow load order: $pat_a starts at before, and $pat_b starts 3 later, after
  // three.bmp's three patterns. The total grows by 3 + 2 = 5.
  EXPECT_EQ(Global("$pat_a"), std::to_string(before));
  EXPECT_EQ(Global("$pat_b"), std::to_string(before + 3));
  EXPECT_EQ(Count(), before + 5);
  // The list's own lines carry the "  " indent, but its children's lines do not.
  EXPECT_EQ(Saved("usr.patterns"),
            R"(  <resourcelist name="patterns">|<cpattern name="$pat_a" src="three.bmp"/>|)"
            R"(<cpattern name="$pat_b" src="two.bmp"/>|  </resourcelist>|)");
}

TEST_F(PatternResourceTest, AMissingOrBrokenFileIsReplacedByThe404Picture) {
  dir.Write("broken.bmp", "BM not a picture");
  const int32_t before = Count();
  TResource* usr = Attach(R"(<cpattern name="$pat_a" src="missing.bmp"/>)"
                          R"(<cpattern name="$pat_b" src="broken.bmp"/>)"
                          R"(<cpattern name="$pat_c" src="missing.bmp"/>)");
  ASSERT_NE(usr, nullptr);
  EXPECT_TRUE(usr->init());
  EXPECT_NE(Boxes().find("missing.bmpというキャラクタパターンのファイルはありません"),
            std::string::npos)
      << Boxes();
  // The substitute picture's pattern count is read from how far $pat_b starts after $pat_a.
  const int32_t substitute = std::stoi(Global("$pat_b")) - before;
  EXPECT_GT(substitute, 0);
  // The second missing.bmp gets its own copy of the substitute rather than sharing the first. With
  // a one-pattern substitute, $pat_c would be before + 2 and the total would grow by 3.
  EXPECT_EQ(Global("$pat_c"), std::to_string(before + 2 * substitute));
  EXPECT_EQ(Count(), before + 3 * substitute);
}

}  // namespace
}  // namespace kelvo::testing
