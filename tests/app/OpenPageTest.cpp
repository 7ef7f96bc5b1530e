// The page file dialog, and the loader window's Open command that uses it.
#include "app/FileDialog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/MainWindowFixture.h"
#include "resources/ProjectManager.h"
#include "vm/VirtualMachine.h"

namespace kelvo::testing {
namespace {

std::vector<std::string> Names(const TFileDialog& d) {
  std::vector<std::string> names;
  for (const DirEntry& e : d.Entries()) names.push_back((e.isDirectory ? "[" : "") + e.name);
  return names;
}

TEST(FileDialog, ListsFoldersThenTheFilesOfTheFilterAndWalksTheFolders) {
  ScratchDir dir;
  dir.Write("b.cmml", "");
  dir.Write("A.CMML", "");
  dir.Write("c.kelvo", "");
  dir.Write("notes.txt", "");
  dir.Write("zone/inner.cmml", "");
  std::filesystem::create_directories(dir.host + "/assets");
  TFileDialog d;
  ASSERT_EQ(d.Filters().size(), 2u);
  EXPECT_EQ(d.Filters()[0].Name, "Kelvoリソースファイル");
  EXPECT_EQ(d.Filters()[0].Pattern, "*.cmml");
  EXPECT_EQ(d.Filters()[1].Name, "Kelvoスクリプトファイル");
  EXPECT_EQ(d.Filters()[1].Pattern, "*.kelvo");
  EXPECT_EQ(d.Title, "ファイルを開く");

  d.Execute(dir.system);
  EXPECT_TRUE(d.IsOpen());
  EXPECT_TRUE(d.IsModal());
  EXPECT_EQ(Names(d), (std::vector<std::string>{"[assets", "[zone", "A.CMML", "b.cmml"}));
  d.SelectFilter(1);
  EXPECT_EQ(Names(d), (std::vector<std::string>{"[assets", "[zone", "c.kelvo"}));
  d.SelectFilter(0);

  d.Choose(3);  // a file: its name goes into the field
  EXPECT_EQ(d.Name, "b.cmml");
  d.Choose(1);  // a folder: entered
  EXPECT_EQ(d.Folder(), dir.system + "\\zone");
  EXPECT_EQ(Names(d), (std::vector<std::string>{"inner.cmml"}));
  EXPECT_EQ(d.Name, "");
  d.Up();
  EXPECT_EQ(d.Folder(), dir.system);
  d.Name = "zone";  // OK on a folder's name enters it
  d.Ok();
  EXPECT_TRUE(d.IsOpen());
  EXPECT_EQ(d.Folder(), dir.system + "\\zone");
  d.Open(0);  // a double click on a file answers it
  EXPECT_FALSE(d.IsOpen());
  EXPECT_EQ(d.FileName(), dir.system + "\\zone\\inner.cmml");

  // A name that is not there is answered too (the opener makes the page); Escape cancels.
  d.Execute(dir.system);
  d.Name = "new.cmml";
  EXPECT_TRUE(d.KeyTyped(0x0D));
  EXPECT_EQ(d.FileName(), dir.system + "\\new.cmml");
  d.Execute(dir.system);
  d.Name = "x.cmml";
  EXPECT_TRUE(d.KeyTyped(0x1B));
  EXPECT_FALSE(d.IsOpen());
  EXPECT_EQ(d.FileName(), "");
  // OK with an empty name does nothing.
  d.Execute(dir.system);
  d.Ok();
  EXPECT_TRUE(d.IsOpen());
}

class OpenPageTest : public MainWindowFixture {
 protected:
  // Opening pages makes their folder the current directory: it is given back.
  ~OpenPageTest() override { SetCurrentDir(previous_); }
  const std::string previous_ = CurrentDir();
};

TEST_F(OpenPageTest, TheNamedPageOpensAndAMissingOneIsCreatedFromTheTemplate) {
  const std::string page = dir.system + "\\game\\new.cmml";
  std::filesystem::create_directories(dir.host + "/game");
  system->Boot.pendingPage = page;
  EXPECT_TRUE(main->OpenPage(false)) << Boxes();
  EXPECT_TRUE(system->Boot.pendingPage.empty());
  EXPECT_EQ(main->Loader().Caption, page);
  EXPECT_EQ(ReadFileBytes(page).value_or(""), kEmptyPageTemplate);
  EXPECT_EQ(window.pumps, 0);  // no dialog
}

TEST_F(OpenPageTest, WithoutANamedPageTheUserChoosesOneInTheDialog) {
  const std::string game = dir.system + "\\game";
  dir.Write("game/first.cmml", kEmptyPageTemplate);
  ASSERT_TRUE(SetCurrentDir(game));
  std::string title;
  window.script = {[&](TWindowEvents&) {
    // The dialog is open on the current folder, drawn, and waits.
    title = main->FileDialog().Title;
    ASSERT_EQ(Names(main->FileDialog()), (std::vector<std::string>{"first.cmml"}));
    main->FileDialog().Choose(0);
    main->Present();
    ClickIn(main->FileDialog().OkRect());
  }};
  EXPECT_TRUE(main->OpenPage(false)) << Boxes();
  EXPECT_EQ(title, "ファイルを開く");
  EXPECT_EQ(system->Boot.currentPageFile, game + "\\first.cmml");

  // Cancelled: nothing opens.
  window.script = {[&](TWindowEvents&) { ClickIn(main->FileDialog().CancelRect()); }};
  EXPECT_FALSE(main->OpenPage(false));
  EXPECT_FALSE(main->FileDialog().IsOpen());
}

TEST_F(OpenPageTest, NothingOpensWhileTheDebuggerHoldsAProcess) {
  system->Boot.pendingPage = dir.system + "\\page.cmml";
  system->Vm.RunState().DebugStopped = true;
  AnswerTheNextBox();
  EXPECT_FALSE(main->OpenPage(false));
  system->Vm.RunState().DebugStopped = false;
  EXPECT_EQ(told, "先にデバッグウィンドウの「停止」を押してください");
  EXPECT_FALSE(FileExists(dir.system + "\\page.cmml"));
}

}  // namespace
}  // namespace kelvo::testing
