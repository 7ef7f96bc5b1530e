// The About window: the project's fields, the two identity numbers, the banner, its links.
#include "app/AboutWindow.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/MainWindowFixture.h"
#include "resources/Boot.h"

namespace kelvo::testing {
namespace {

// Each test drives the About window of a main window from the fixture, whose `opened` and `told`
// record the links it opens and the messages it shows.
class AboutWindowTest : public MainWindowFixture {
 protected:
  // Writes and opens a project file with an empty pages list; the text is converted to Shift-JIS,
  // and each param line must end with its own newline.
  void OpenProject(const std::string& params) {
    system->Projects.openProject(
        dir.Write("game\\default.kelvoprj",
                  Utf8ToSjis("<resourcelist name=\"project\">\n <resourcelist name=\"pages\">\n"
                             " </resourcelist>\n <resourcelist name=\"params\">\n" +
                             params + " </resourcelist>\n</resourcelist>\n")));
  }
  std::vector<std::string> Labels() {
    std::vector<std::string> labels;
    for (const TAboutField& f : main->About().Fields()) labels.push_back(f.Label);
    return labels;
  }
  // The window keeps Shift-JIS values, so they are converted before being compared with UTF-8
  // literals.
  std::vector<std::string> Values() {
    std::vector<std::string> values;
    for (const TAboutField& f : main->About().Fields()) values.push_back(SjisToUtf8(f.Value));
    return values;
  }
  // The decimal text the window should show for an identity hash: hashId of that hash with the
  // system's Random.
  std::string Id(int32_t hash) { return std::to_string(hashId(system->Random, hash)); }
};

TEST_F(AboutWindowTest, AProjectWithoutParametersShowsEmptyFieldsAndBothIds) {
  OpenProject("");
  main->About1Click();
  ASSERT_TRUE(main->About().IsOpen());
  EXPECT_EQ(Labels(),
            (std::vector<std::string>{"タイトル", "バージョン", "製作者名", "メールアドレス",
                                      "Webページアドレス", "配布条件", "アプリケーションID"}));
  // Only the last field, the application ID, has a value; the kernel ID is shown apart from the
  // field list.
  EXPECT_EQ(Values(), (std::vector<std::string>{"", "", "", "", "", "", Id(system->Boot.appHash)}));
  EXPECT_EQ(main->About().KerID(), Id(system->Boot.kernelHash));
  EXPECT_EQ(main->About().LabelTitle(), "Kelvo System ver 1.11");
  // Without Kernel\banner.bmp there is no picture.
  EXPECT_EQ(main->About().Banner(), nullptr);
}

TEST_F(AboutWindowTest, ItShowsTheProjectsParametersAndClosesWithOk) {
  // The kernel banner is copied into the scratch folder so that this time a picture is loaded.
  std::filesystem::copy_file(
      std::filesystem::path(KELVO_EXE).parent_path() / "kernel" / "banner.bmp",
      std::filesystem::path(dir.host) / "kernel" / "banner.bmp");
  OpenProject(
      "  <param name=\"title\" value=\"宇宙の旅\"/>\n  <param name=\"version\" value=\"2.0\"/>\n"
      "  <param name=\"author\" value=\"山田\"/>\n  <param name=\"mail\" value=\"a@b.c\"/>\n"
      "  <param name=\"web\" value=\"https://example.com/game\"/>\n"
      "  <param name=\"cond\" value=\"フリー\"/>\n");
  // This time the window is opened from the keyboard, with a chord and then a key, instead of the
  // menu click.
  Chord(0x12, 'H');
  Key('A');
  ASSERT_TRUE(main->About().IsOpen());
  const std::vector<std::string> values = Values();
  // Only the first six values are checked, since the seventh is the application ID.
  EXPECT_EQ(std::vector<std::string>(values.begin(), values.begin() + 6),
            (std::vector<std::string>{"宇宙の旅", "2.0", "山田", "a@b.c",
                                      "https://example.com/game", "フリー"}));
  ASSERT_NE(main->About().Banner(), nullptr);
  EXPECT_EQ(main->About().Banner()->Width(), 240);
  // Presenting first draws the window, so the OK area has ink to check and to click.
  main->Present();
  const TRect ok = main->About().OkRect();
  EXPECT_TRUE(AnyInk(ok));  // its caption
  ClickIn(ok);
  EXPECT_FALSE(main->About().IsOpen());
  main->About1Click();
  // When the window is opened again, a key closes it without the OK button.
  Key(0x1B);
  EXPECT_FALSE(main->About().IsOpen());
}

TEST_F(AboutWindowTest, ItsLinksOpenTheMakersPageAndTheGamesAddressOnlyWhenAllowed) {
  OpenProject("  <param name=\"web\" value=\"http://example.com/\"/>\n");
  main->About1Click();
  // Both of these open the same document in the docs folder, which is why the second entry equals
  // the first.
  main->About().Label9Click();
  main->About().Image1Click();
  main->About().LWebClick();
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[0], dir.host + "/docs/README.md");
  EXPECT_EQ(opened[1], opened[0]);
  EXPECT_EQ(opened[2], "http://example.com/");
  // A game's address that is not a web address or a document of its folder is refused.
  OpenProject("  <param name=\"web\" value=\"run.sh\"/>\n");
  dir.Write("game\\run.sh", "#!/bin/sh\n");
  // The window reads the reopened project's web value again when it is activated.
  main->About().FormActivate();
  AnswerTheNextBox();
  main->About().LWebClick();
  // Nothing new was opened, and the message names the refused file.
  EXPECT_EQ(opened.size(), 3u);
  EXPECT_EQ(told.rfind("run.shは開けません", 0), 0u) << told;
}

TEST_F(AboutWindowTest, NotWhileBooting) {
  // While booting, both the menu click and the menu entry checked below are unavailable.
  system->Boot.Booting = true;
  main->About1Click();
  EXPECT_FALSE(main->About().IsOpen());
  main->Present();
  const TMenuItem& about = main->Menus()[2].Items[3];
  EXPECT_FALSE(about.CanChoose());
}

}  // namespace
}  // namespace kelvo::testing
