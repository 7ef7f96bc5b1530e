// Projects and pages through the project manager: the page list, the project parameters, the
// page load sequence (class merging, compiling, page globals), saving a page, the page
// changes scripts ask for, the start's choice of the first page, and damaged input.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "resources/ClassResource.h"
#include "resources/ProjectManager.h"
#include "resources/ResourceFiles.h"
#include "support/KernelFixture.h"
#include "vm/Rtti.h"

namespace kelvo::testing {
namespace {

// Records what the page operations ask of the player.
class RecordingHost : public TPageHost {
 public:
  void StopGame() override { events.push_back("stop"); }
  void PageStarting() override { events.push_back("starting"); }
  void StartBoot(TRTTI& bootClass, bool design) override {
    events.push_back(std::string(design ? "design " : "execute ") + bootClass.FullName);
  }
  void RunImmediateFrame() override { events.push_back("frame"); }
  void ShowBusy() override { busy = true; }
  void EndBusy() override { busy = false; }
  std::vector<std::string> events;
  bool busy = false;
};

constexpr const char* kPageHead = "<resourcelist name=\"usr\">\r\n";

class Pages : public KernelFixture {
 protected:
  Pages() : cwd_(std::filesystem::current_path()) {
    Boot();
    system->Projects.SetHost(&host);
  }
  ~Pages() override { std::filesystem::current_path(cwd_); }

  TPrjManager& P() { return system->Projects; }
  std::vector<std::string> Script(const std::string& body) { return Run("extends Object;\n" + body); }
  // A page file in the game folder "game" whose "usr" list holds the lines.
  std::string Page(const std::string& file, const std::string& lines = "") {
    return dir.Write("game\\" + file, std::string(kPageHead) + lines + "</resourcelist>\r\n");
  }
  std::string GameFile(const std::string& file) { return dir.system + "\\game\\" + file; }
  std::vector<std::string> PageNames() {
    std::vector<std::string> names;
    if (TResourceList* list = P().pageList())
      for (const TResourcePtr& r : list->children()) names.push_back(r->name());
    return names;
  }
  bool HasBox(const std::string& utf8) {
    for (const std::string& b : boxes)
      if (SjisToUtf8(b).find(utf8) != std::string::npos) return true;
    return false;
  }

  RecordingHost host;

 private:
  std::filesystem::path cwd_;
};

TEST_F(Pages, PageListNamesEveryPageFileOfTheFolderAndFindsTheCurrentOne) {
  for (const char* f : {"a.cmml", "page.cmml", "page_1.cmml"}) Page(f);
  const std::string b = Page("b.cmml");
  P().loadPage(b);

  EXPECT_EQ(PageNames(), (std::vector<std::string>{"$page_a", "$page_b", "$page_page",
                                                    "$page_page_1"}));
  EXPECT_EQ(P().currentPageName, "$page_b");
  // The project is the folder's default project, written from the template.
  EXPECT_TRUE(SamePath(P().projectFile, GameFile("default.kelvoprj")));
  EXPECT_EQ(ReadFileBytes(P().projectFile).value_or(""), kEmptyProjectTemplate);
  EXPECT_EQ(P().getParam("savedVersion"), "1110");
  EXPECT_FALSE(P().getParam("commentID").empty());
  EXPECT_TRUE(system->Boot.compiledOK);
  EXPECT_FALSE(system->Boot.Stopped);
  EXPECT_FALSE(system->Boot.forceProjectReload);
  // The page list's names stay unique when entries are added again.
  P().addPage("$page_a", "a.cmml");
  EXPECT_EQ(PageNames().back(), "$page_a_1");
}

TEST_F(Pages, ReopeningKeepsTheCommentIdAndWarnsAboutNewerProjects) {
  dir.Write("game\\default.kelvoprj",
            "<resourcelist name=\"project\">\r\n <resourcelist name=\"params\">\r\n"
            "  <param name=\"commentID\" value=\"4242\"/>\r\n"
            "  <param name=\"savedVersion\" value=\"1111\"/>\r\n"
            " </resourcelist>\r\n</resourcelist>\r\n");
  P().openProject(GameFile("default.kelvoprj"));
  EXPECT_EQ(P().getParam("commentID"), "4242");
  EXPECT_EQ(P().getParam("savedVersion"), "1110");
  EXPECT_TRUE(HasBox("Kelvoの最新版をダウンロードしてください。")) << Boxes();

  boxes.clear();
  P().openProject(GameFile("default.kelvoprj"));  // from the file again: 1111 is stored there
  EXPECT_EQ(P().getParam("commentID"), "4242");
  EXPECT_TRUE(HasBox("最新版")) << Boxes();

  // Parameters the project does not have are added; the page list falls back to the project.
  P().setParam("title", "Game");
  EXPECT_EQ(P().getParam("title"), "Game");
  EXPECT_EQ(P().pageList(), system->Tree.Lookup("project"));
}

TEST_F(Pages, PageClassesJoinTheProjectWithoutReplacingItsOwn) {
  dir.Write("game\\Same.kelvo", "extends Object;\nfunction who() { return \"page\"; }\n");
  dir.Write("game\\Only.kelvo", "extends Object;\nfunction who() { return \"only\"; }\n");
  dir.Write("game\\proj\\Same.kelvo", "extends Object;\nfunction who() { return \"project\"; }\n");
  dir.Write("game\\default.kelvoprj",
            "<resourcelist name=\"project\">\r\n <resourcelist name=\"pages\">\r\n </resourcelist>\r\n"
            " <resourcelist name=\"classes\">\r\n  <class name=\"Same\" src=\"proj\\Same.kelvo\"/>\r\n"
            " </resourcelist>\r\n</resourcelist>\r\n");
  const std::string page =
      Page("p.cmml",
           " <resourcelist name=\"classes\">\r\n  <class name=\"Same\" src=\"Same.kelvo\"/>\r\n"
           "  <class name=\"Only\" src=\"Only.kelvo\"/>\r\n </resourcelist>\r\n");
  P().loadPage(page);
  ASSERT_TRUE(system->Boot.compiledOK) << Boxes();

  EXPECT_EQ(Script("a = new Same(); b = new Only(); print(a.who()); print(b.who());"),
            (std::vector<std::string>{"project", "only"}));
  // The page's own class resources stay uncompiled and carry no short names.
  TRTTI* pageOnly = ClassOf(system->Tree.Lookup("usr.classes.Only"));
  ASSERT_NE(pageOnly, nullptr);
  EXPECT_FALSE(pageOnly->Compiled);
  EXPECT_NE(system->Tree.Lookup("project.classes.Only"), nullptr);
  // The screen size globals are page globals.
  EXPECT_NE(system->Tree.Lookup("usr.global.$screenWidth"), nullptr);
  EXPECT_NE(system->Tree.Lookup("usr.global.$screenHeight"), nullptr);
}

TEST_F(Pages, RunAndDesignStartBootAndReportWhatFails) {
  const std::string good = Page("good.cmml");
  P().runPage(good);
  // The first page opens its folder's project: nothing ran that needs stopping.
  EXPECT_EQ(host.events, (std::vector<std::string>{"starting", "execute classes.lang.Boot"}))
      << Boxes();
  EXPECT_FALSE(P().DesignMode);
  EXPECT_FALSE(host.busy);

  host.events.clear();
  P().designPage();
  EXPECT_EQ(host.events, (std::vector<std::string>{"stop", "design classes.lang.Boot"}));
  EXPECT_TRUE(P().DesignMode);

  // A class that does not compile: reported (which ends the busy mark), no Boot.
  dir.Write("game\\Broken.kelvo", "extends Object;\nwhile (\n");
  const std::string broken =
      Page("broken.cmml", " <resourcelist name=\"classes\">\r\n  <class name=\"Broken\" "
                          "src=\"Broken.kelvo\"/>\r\n </resourcelist>\r\n");
  host.events.clear();
  boxes.clear();
  P().runPage(broken);
  EXPECT_FALSE(system->Boot.compiledOK);
  EXPECT_EQ(host.events, (std::vector<std::string>{"starting", "stop"}));
  EXPECT_TRUE(HasBox("初期化に失敗しました")) << Boxes();
  EXPECT_FALSE(host.busy);
  EXPECT_FALSE(P().openPage(broken, false));
}

TEST_F(Pages, MissingAndDamagedPageFilesEndInMessages) {
  struct Case {
    const char* name;
    std::string text;  // empty: the file does not exist
    const char* box;
  };
  const std::vector<Case> cases = {
      {"missing.cmml", "", "missing.cmmlはありません"},
      {"garbage.cmml", "this is not markup", "ページファイルとして読み込めません"},
      {"empty.cmml", " ", "ページファイルとして読み込めません"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = c.text.empty() ? GameFile(c.name) : dir.Write("game\\" + std::string(c.name), c.text);
    boxes.clear();
    system->Boot.Stopped = false;
    EXPECT_EQ(P().loadPage(file), 0);
    EXPECT_TRUE(system->Boot.Stopped);
    EXPECT_TRUE(HasBox(c.box)) << Boxes();
  }
  // Truncated markup, a missing class, a page that links itself: messages or nothing, no
  // crash, and nothing compiled that is not there.
  const std::vector<std::string> hostile = {
      "<resourcelist name=\"usr\">\r\n <resourcelist name=\"classes\">\r\n  <class name=\"X",
      "<resourcelist name=\"usr\"><resourcelist name=\"classes\"><class name=\"Nope\" "
      "src=\"Nope.kelvo\"/></resourcelist></resourcelist>",
      "<resourcelist name=\"usr\"><link src=\"self.cmml\"/></resourcelist>",
      "<resourcelist name=\"usr\"><resourcelist name=\"classes\"><class name=\"..\\..\\x\" "
      "src=\"%00\"/></resourcelist></resourcelist>",
  };
  for (const std::string& text : hostile) {
    SCOPED_TRACE(text);
    const std::string file = dir.Write("game\\self.cmml", text);
    try {
      P().loadPage(file);
      // What loaded is the page, and nothing of it was compiled under a strange name.
      EXPECT_NE(system->Tree.Lookup("usr"), nullptr);
      EXPECT_EQ(system->Tree.Lookup("Nope"), nullptr);
    } catch (const EKelvoError&) {
      EXPECT_FALSE(system->Boot.compiledOK);
    }
  }
}

TEST_F(Pages, AnUnchangedPageSavesBackByteForByte) {
  dir.Write("game\\Ball.kelvo", "extends Object;\n");
  const std::string text =
      "<resourcelist name=\"usr\">\r\n"
      " <resourcelist name=\"patterns\">\r\n"
      " </resourcelist>\r\n"
      " <resourcelist name=\"classes\">\r\n"
      "  <class name=\"Ball\" src=\"Ball.kelvo\"/>\r\n"
      " </resourcelist>\r\n"
      " <resourcelist name=\"gen\">\r\n"
      " </resourcelist>\r\n"
      " <resourcelist name=\"global\">\r\n"
      "  <globalvalue name=\"$screenWidth\" value=\"\"/>\r\n"
      "  <globalvalue name=\"$screenHeight\" value=\"\"/>\r\n"
      "  <globalvalue name=\"$title\" value=\"%22Stage 1%22\"/>\r\n"
      " </resourcelist>\r\n"
      "</resourcelist>\r\n";
  const std::string page = dir.Write("game\\saved.cmml", text);
  const std::string cache = CacheFileName(page, "init_", dir.system) + ".kelvo";
  ASSERT_TRUE(WriteFileBytes(cache, "extends Object;\r\n"));
  P().loadPage(page);
  ASSERT_TRUE(system->Boot.compiledOK) << Boxes();
  // Page globals hold their values once the page's objects are placed.
  Script("$title=\"Stage 1\";");

  ASSERT_TRUE(P().savePage()) << Boxes();
  EXPECT_EQ(ReadFileBytes(page).value_or(""), text);
  EXPECT_FALSE(FileExists(cache));
}

TEST_F(Pages, SavingAsksThePlacedObjectsFirst) {
  const std::string page = Page("ask.cmml");
  P().loadPage(page);
  Script("$chars = new classes.lang.Array();");
  AddClass("Keeper", "extends Object;\nfunction onSaveToGen() { print(\"asked\"); }\n");
  Script("$chars.add(new Keeper()); $chars.add(3);");
  printed.clear();
  ASSERT_TRUE(P().savePage());
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_EQ(printed[0], "asked");
}

TEST_F(Pages, ScriptsAskForPageChangesThatTheFrameLoopCarriesOut) {
  Page("a.cmml");
  const std::string b = Page("b.cmml");
  P().runPage(GameFile("a.cmml"));
  EXPECT_EQ(Script("m = new ProjectManager(); print(m.currentPageName());"),
            std::vector<std::string>{"$page_a"});

  // Asked from a script: nothing happens inside the call.
  host.events.clear();
  Script("p = new Page(); p.open(\"b.cmml\");");
  EXPECT_TRUE(host.events.empty());
  EXPECT_EQ(P().requestedPage, "b.cmml");
  EXPECT_FALSE(P().requestedDesign);

  // Run mode: everything stops and the new page runs, without the objects of the page before.
  Script("$chars = new classes.lang.Array(); $chars.add(1);");
  P().processRequest();
  EXPECT_EQ(Global("$chars"), "null");
  EXPECT_EQ(host.events, (std::vector<std::string>{"stop", "starting", "stop",
                                                    "execute classes.lang.Boot"}));
  EXPECT_TRUE(P().requestedPage.empty());
  EXPECT_EQ(P().currentPageName, "$page_b");

  // Design mode: the page is loaded, designed, and one frame runs at once.
  P().designPage();
  host.events.clear();
  Script("p = new Page(); p.open(\"a.cmml\");");
  P().processRequest();
  EXPECT_EQ(host.events, (std::vector<std::string>{"stop", "stop", "design classes.lang.Boot",
                                                    "frame"}));
  EXPECT_EQ(P().currentPageName, "$page_a");

  // A request for a page that does not exist is carried out once, with its message.
  boxes.clear();
  Script("p = new Page(); p.open(\"nowhere.cmml\");");
  P().processRequest();
  P().processRequest();
  EXPECT_EQ(boxes.size(), 1u) << Boxes();
  (void)b;
}

TEST_F(Pages, APageOfAnotherFolderSwitchesTheProjectAfterAGameRan) {
  dir.Write("game\\Walker.kelvo", "extends classes.game.Char;\nwhile (1) { update(); }\n");
  const std::string a = Page("a.cmml", " <resourcelist name=\"classes\">\r\n  <class name=\"Walker\" "
                                       "src=\"Walker.kelvo\"/>\r\n </resourcelist>\r\n");
  const std::string b = dir.Write("other\\b.cmml", kEmptyPageTemplate);
  P().runPage(a);
  ASSERT_TRUE(system->Boot.compiledOK) << Boxes();
  Script("$chars = new classes.lang.Array(); $w = appear(new Walker());");
  boxes.clear();
  P().runPage(b);
  EXPECT_TRUE(SamePath(P().projectFile, dir.system + "\\other\\default.kelvoprj"));
  EXPECT_EQ(P().currentPageName, "$page_b");
  EXPECT_TRUE(system->Boot.compiledOK) << Boxes();
  EXPECT_TRUE(boxes.empty()) << Boxes();
}

TEST_F(Pages, TheStartChoosesTheNamedPageOrTheMainPage) {
  const std::string usr = dir.system + "\\Usr";
  dir.Write("Usr\\one.cmml", kEmptyPageTemplate);
  dir.Write("Usr\\two.cmml", kEmptyPageTemplate);
  const auto project = [&](const std::string& params) {
    dir.Write("Usr\\default.kelvoprj",
              "<resourcelist name=\"project\">\r\n <resourcelist name=\"pages\">\r\n"
              "  <page name=\"$page_one\" src=\"one.cmml\"/>\r\n"
              "  <page name=\"$page_two\" src=\"two.cmml\"/>\r\n </resourcelist>\r\n"
              " <resourcelist name=\"params\">\r\n" + params +
              " </resourcelist>\r\n</resourcelist>\r\n");
  };
  struct Case {
    const char* params;
    std::vector<std::string> args;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"  <param name=\"mainPage\" value=\"$page_two\"/>\r\n", {}, usr + "\\two.cmml"},
      {"", {}, usr + "\\one.cmml"},  // no main page: the first page
      {"  <param name=\"mainPage\" value=\"$page_two\"/>\r\n", {"\\elsewhere\\x.cmml"},
       "\\elsewhere\\x.cmml"},  // the command line wins
      {"  <param name=\"mainPage\" value=\"$page_none\"/>\r\n", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    project(c.params);
    NewSystem();
    startSystem(*system, c.args);
    startProject(*system);
    EXPECT_TRUE(SamePath(system->Boot.pendingPage, c.expected)) << system->Boot.pendingPage;
    EXPECT_TRUE(SamePath(system->Projects.projectFile, usr + "\\default.kelvoprj"));
    EXPECT_TRUE(system->Boot.SystemReady);
  }
  // Without a default project no project is open and nothing is opened.
  std::filesystem::remove(dir.host + "/Usr/default.kelvoprj");
  NewSystem();
  startSystem(*system, {});
  startProject(*system);
  EXPECT_TRUE(system->Projects.projectFile.empty());
  EXPECT_TRUE(system->Boot.pendingPage.empty());
  EXPECT_TRUE(system->Boot.Stopped);
}

}  // namespace
}  // namespace kelvo::testing
