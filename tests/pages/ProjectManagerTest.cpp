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
#include "resources/Generator.h"
#include "resources/ProjectManager.h"
#include "resources/ResourceFiles.h"
#include "support/BitmapFiles.h"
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
  std::vector<std::string> Script(const std::string& body) {
    return Run("extends Object;\n" + body);
  }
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

  EXPECT_EQ(PageNames(),
            (std::vector<std::string>{"$page_a", "$page_b", "$page_page", "$page_page_1"}));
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
  dir.Write(
      "game\\default.kelvoprj",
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
  const std::string broken = Page("broken.cmml",
                                  " <resourcelist name=\"classes\">\r\n  <class name=\"Broken\" "
                                  "src=\"Broken.kelvo\"/>\r\n </resourcelist>\r\n");
  host.events.clear();
  boxes.clear();
  P().runPage(broken);
  EXPECT_FALSE(system->Boot.compiledOK);
  EXPECT_EQ(host.events, (std::vector<std::string>{"starting", "stop"}));
  EXPECT_TRUE(HasBox("初期化に失敗しました")) << Boxes();
  EXPECT_FALSE(host.busy);
  EXPECT_FALSE(P().OpenPage(broken, false));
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
    const std::string file =
        c.text.empty() ? GameFile(c.name) : dir.Write("game\\" + std::string(c.name), c.text);
    boxes.clear();
    system->Boot.Stopped = false;
    EXPECT_EQ(P().loadPage(file), 0);
    EXPECT_TRUE(system->Boot.Stopped);
    EXPECT_TRUE(HasBox(c.box)) << Boxes();
  }
  // Hostile pages load or fail as stated, without a crash. A page's classes join the project's
  // class list, where they are compiled: a class named there is never compiled from nothing.
  struct Hostile {
    const char* what;
    std::string text;
    bool loads;
    const char* className;  // the class the page names, as the project's list holds it
    bool listed;            // whether that class is in the list
    const char* box;        // a part of a message box; "" for none in particular
  };
  const std::vector<Hostile> hostile = {
      {"truncated markup",
       "<resourcelist name=\"usr\">\r\n <resourcelist name=\"classes\">\r\n  <class name=\"X",
       false, "X", false, ""},
      {"a class whose source is missing",
       "<resourcelist name=\"usr\"><resourcelist name=\"classes\"><class name=\"Nope\" "
       "src=\"Nope.kelvo\"/></resourcelist></resourcelist>",
       false, "Nope", true, "Nope.kelvoが見つかりません"},
      {"a page that links itself",
       "<resourcelist name=\"usr\"><link src=\"self.cmml\"/></resourcelist>", true, nullptr, false,
       ""},
      {"a class name that reads as a path, a source of a zero byte",
       "<resourcelist name=\"usr\"><resourcelist name=\"classes\"><class name=\"..\\..\\x\" "
       "src=\"%00\"/></resourcelist></resourcelist>",
       false, "..\\..\\x", true, ""},
  };
  for (const Hostile& h : hostile) {
    SCOPED_TRACE(h.what);
    const std::string file = dir.Write("game\\self.cmml", h.text);
    boxes.clear();
    bool loaded = true;
    try {
      P().loadPage(file);
    } catch (const EKelvoError&) {
      loaded = false;  // the error ends the page's start, which reports it
    }
    EXPECT_EQ(loaded, h.loads);
    EXPECT_EQ(system->Boot.compiledOK, h.loads);
    EXPECT_NE(system->Tree.Lookup("usr"), nullptr);
    if (*h.box) {
      EXPECT_TRUE(HasBox(h.box)) << Boxes();
    }
    if (h.className == nullptr) continue;
    auto* classes = dynamic_cast<TResourceList*>(system->Tree.Lookup("project.classes"));
    ASSERT_NE(classes, nullptr);
    TResource* listed = classes->findChild(h.className);
    EXPECT_EQ(listed != nullptr, h.listed);
    if (listed) {
      ASSERT_NE(ClassOf(listed), nullptr);
      EXPECT_FALSE(ClassOf(listed)->Compiled);
    }
  }
}

// Pattern numbers are the kernel's first, then the page's: each page loaded numbers its
// patterns again from the end of the kernel's, whether the kernel has a pattern list (here
// with a sheet of its own) or none.
TEST_F(Pages, EachPageNumbersItsPatternsAfterTheKernels) {
  TSurface sheet(24, 12);
  sheet.Fill(0x808080);
  sheet.FillRect(2, 2, 10, 10, 0x0000FF);
  const std::string oneFrame = Bmp24(sheet);
  sheet.FillRect(13, 2, 21, 10, 0x0000FF);
  dir.Write("game\\one.bmp", oneFrame);
  dir.Write("game\\two.bmp", Bmp24(sheet));
  dir.Write("kernel\\kernel_sheet.bmp", oneFrame);
  auto page = [&](const std::string& file, const std::string& sheets) {
    return Page(file, " <resourcelist name=\"patterns\">\r\n" + sheets + " </resourcelist>\r\n");
  };
  const std::string a = page("a.cmml", "<cpattern name=\"$pat_two\" src=\"two.bmp\"/>\r\n");
  const std::string b = page("b.cmml",
                             "<cpattern name=\"$pat_one\" src=\"one.bmp\"/>\r\n"
                             "<cpattern name=\"$pat_two\" src=\"two.bmp\"/>\r\n");
  const std::string resources = dir.system + "\\kernel\\resource.kelvores";
  const std::string shipped = ReadFileBytes(resources).value_or("");
  const std::string emptyList = " <resourcelist name=\"patterns\">\n </resourcelist>\n";
  ASSERT_NE(shipped.find(emptyList), std::string::npos);
  struct Kernel {
    const char* what;
    std::string patterns;  // in place of the shipped kernel's empty pattern list
    int32_t count;
  };
  const Kernel kernels[] = {
      {"a kernel without a pattern list", "", 0},
      {"a kernel with a sheet of one pattern",
       " <resourcelist name=\"patterns\">\n  <cpattern name=\"$pat_kernel\" "
       "src=\"kernel_sheet.bmp\"/>\n </resourcelist>\n",
       1},
  };
  for (const Kernel& k : kernels) {
    SCOPED_TRACE(k.what);
    std::string text = shipped;
    text.replace(text.find(emptyList), emptyList.size(), k.patterns);
    ASSERT_TRUE(WriteFileBytes(resources, text));
    Boot();
    system->Projects.SetHost(&host);
    ASSERT_EQ(system->Boot.kernelPatternCount, k.count);
    EXPECT_EQ(P().loadPage(a), 1) << Boxes();
    EXPECT_EQ(Global("$pat_two"), std::to_string(k.count));
    EXPECT_EQ(P().loadPage(b), 1) << Boxes();
    EXPECT_EQ(Global("$pat_one"), std::to_string(k.count));
    EXPECT_EQ(Global("$pat_two"), std::to_string(k.count + 1));
    EXPECT_EQ(system->Graphics->TotalPatternCount(), k.count + 3);
  }
}

// A page with classes, a pattern sheet, placed objects and globals, as the writers write it.
constexpr const char* kSavedPage =
    "<resourcelist name=\"usr\">\r\n"
    " <resourcelist name=\"patterns\">\r\n"
    "<cpattern name=\"$pat_ball\" src=\"ball.bmp\"/>\r\n"
    " </resourcelist>\r\n"
    " <resourcelist name=\"classes\">\r\n"
    "  <class name=\"Ball\" src=\"Ball.kelvo\"/>\r\n"
    " </resourcelist>\r\n"
    " <resourcelist name=\"gen\">\r\n"
    "<generator className=\"Ball\" name=\"$b1\" inst_x=\"10\" inst_y=\"20\"/>\r\n"
    "<generator className=\"Ball\" name=\"$b2\" inst_label=\"%22two%22\" const_speed=\"3\"/>\r\n"
    " </resourcelist>\r\n"
    " <resourcelist name=\"global\">\r\n"
    "  <globalvalue name=\"$screenWidth\" value=\"\"/>\r\n"
    "  <globalvalue name=\"$screenHeight\" value=\"\"/>\r\n"
    "  <globalvalue name=\"$title\" value=\"%22Stage 1%22\"/>\r\n"
    " </resourcelist>\r\n"
    "</resourcelist>\r\n";

class SavedPages : public Pages {
 protected:
  // The page above with its class and sheet; Ball's onSaveToGen is given as its body.
  std::string WritePage(const std::string& onSaveToGen) {
    dir.Write("game\\Ball.kelvo",
              "extends classes.game.Char;\nconstructor init(speed) { }\n"
              "function onSaveToGen() { " +
                  onSaveToGen +
                  " }\n"
                  "while (1) { update(); }\n");
    TSurface sheet(24, 12);
    sheet.Fill(0x808080);
    sheet.FillRect(2, 2, 10, 10, 0x0000FF);
    dir.Write("game\\ball.bmp", Bmp24(sheet));
    return dir.Write("game\\saved.cmml", kSavedPage);
  }
  // Loads the page and places its objects, as Boot does.
  void LoadAndPlace(const std::string& page) {
    P().loadPage(page);
    ASSERT_TRUE(system->Boot.compiledOK) << Boxes();
    Script("$chars = new classes.lang.Array();");
    generatePage(*system);
    ASSERT_EQ(Script("print($b1.x);"), std::vector<std::string>{"10"}) << Boxes();
  }
};

TEST_F(SavedPages, AnUnchangedPageSavesBackByteForByte) {
  const std::string page = WritePage("");
  LoadAndPlace(page);
  const std::string cache = PageInitialiserFile(*system);
  ASSERT_TRUE(FileExists(cache));
  Script("$title=\"Stage 1\";");

  ASSERT_TRUE(P().SavePage()) << Boxes();
  EXPECT_EQ(ReadFileBytes(page).value_or(""), kSavedPage);
  EXPECT_FALSE(FileExists(cache));
  EXPECT_TRUE(boxes.empty()) << Boxes();
}

TEST_F(SavedPages, SavingAsksEachPlacedObjectOnceForItsState) {
  const std::string page = WritePage("x = x + 1; saveAttr(\"x\", x);");
  LoadAndPlace(page);
  ASSERT_TRUE(P().SavePage()) << Boxes();
  // $b1 wrote x (moved to the end of its attributes), once: 10 + 1; $b2 had no x.
  const std::string saved = ReadFileBytes(page).value_or("");
  EXPECT_NE(saved.find("<generator className=\"Ball\" name=\"$b1\" inst_y=\"20\" inst_x=\"11\"/>"),
            std::string::npos)
      << saved;
  EXPECT_NE(saved.find("name=\"$b2\" inst_label=\"%22two%22\" inst_x=\"1\" const_speed=\"3\"/>"),
            std::string::npos)
      << saved;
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
  EXPECT_EQ(host.events,
            (std::vector<std::string>{"stop", "starting", "stop", "execute classes.lang.Boot"}));
  EXPECT_TRUE(P().requestedPage.empty());
  EXPECT_EQ(P().currentPageName, "$page_b");

  // Design mode: the page is loaded, designed, and one frame runs at once.
  P().designPage();
  host.events.clear();
  Script("p = new Page(); p.open(\"a.cmml\");");
  P().processRequest();
  EXPECT_EQ(host.events,
            (std::vector<std::string>{"stop", "stop", "design classes.lang.Boot", "frame"}));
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
  const std::string a = Page("a.cmml",
                             " <resourcelist name=\"classes\">\r\n  <class name=\"Walker\" "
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
              " <resourcelist name=\"params\">\r\n" +
                  params + " </resourcelist>\r\n</resourcelist>\r\n");
  };
  struct Case {
    const char* params;
    std::vector<std::string> args;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"  <param name=\"mainPage\" value=\"$page_two\"/>\r\n", {}, usr + "\\two.cmml"},
      {"", {}, usr + "\\one.cmml"},  // no main page: the first page
      {"  <param name=\"mainPage\" value=\"$page_two\"/>\r\n",
       {"\\elsewhere\\x.cmml"},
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
