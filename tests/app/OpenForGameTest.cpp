// What a game may have opened on the desktop (its help file, its web address), and the help
// command that opens the help file.
#include "app/OpenPolicy.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/MainWindowFixture.h"

namespace kelvo::testing {
namespace {

TEST(OpenForGame, WebAddressesAndDocumentsOfTheGamesFolderOnly) {
  ScratchDir dir;
  const std::string game = dir.system + "\\game";
  dir.Write("game/help.html", "<p>help</p>");
  dir.Write("game/sub/guide.PDF", "%PDF");
  dir.Write("game/notes.txt", "notes");
  dir.Write("game/run.sh", "#!/bin/sh\n");
  dir.Write("game/app.desktop", "[Desktop Entry]\n");
  dir.Write("other/help.html", "<p>elsewhere</p>");
  std::filesystem::create_directories(dir.host + "/game/folder.html");
  std::filesystem::create_symlink(dir.host + "/other/help.html", dir.host + "/game/link.html");
  struct Case {
    std::string target;
    bool allowed;
  };
  const Case cases[] = {
      {"http://example.com/a", true},
      {"HTTPS://example.com/", true},
      {"http://a\tb", false},
      {"ftp://example.com/", false},
      {"javascript:alert(1)", false},
      {game + "\\help.html", true},
      {game + "\\sub\\guide.PDF", true},
      {game + "\\notes.txt", true},
      {game + "\\run.sh", false},       // a script
      {game + "\\app.desktop", false},  // a desktop file starts programs
      {game + "\\missing.html", false},
      {game + "\\folder.html", false},  // not a file
      {game + "\\link.html", false},    // leads out of the folder
      {game + "\\..\\other\\help.html", false},
      {dir.system + "\\other\\help.html", false},
  };
  auto allowed = [](const std::string& target, const std::string& folder) {
    return JudgeGameTarget(target, folder).Kind != TOpenKind::Refused;
  };
  for (const Case& c : cases) EXPECT_EQ(allowed(c.target, game), c.allowed) << c.target;
  // A name inside the folder as the game gives it; without a folder only web addresses.
  EXPECT_TRUE(allowed("sub/guide.PDF", game));
  EXPECT_FALSE(allowed(game + "\\help.html", ""));
  EXPECT_TRUE(allowed("https://example.com/", ""));
}

class HelpTest : public MainWindowFixture {
 protected:
  // A project in the folder "game" whose help file is `help`.
  void GameWithHelp(const std::string& help) {
    system->Projects.openProject(
        dir.Write("game\\default.kelvoprj",
                  "<resourcelist name=\"project\">\n <resourcelist name=\"pages\">\n"
                  " </resourcelist>\n</resourcelist>\n"));
    system->Projects.helpFile = help;
  }
};

TEST_F(HelpTest, HelpOpensTheHelpFileOrWebAddressAndRefusesAnythingElse) {
  const std::string game = dir.system + "\\game";
  dir.Write("game/help.html", "<p>help</p>");
  dir.Write("game/start.sh", "#!/bin/sh\n");

  GameWithHelp("");
  main->H2Click();  // no help file: nothing
  GameWithHelp(game + "\\missing.html");
  Key(0x70);  // F1, with a help file that is not there: nothing either
  EXPECT_TRUE(opened.empty());

  GameWithHelp(game + "\\help.html");
  Key(0x70);
  GameWithHelp("http://example.com/help");
  ChooseMenuItem(2, "ヘルプ");
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened[0], dir.host + "/game/help.html");
  EXPECT_EQ(opened[1], "http://example.com/help");

  // A script is never handed to the opener; the player says why.
  GameWithHelp(game + "\\start.sh");
  AnswerTheNextBox();
  main->H2Click();
  EXPECT_EQ(opened.size(), 2u);
  EXPECT_NE(told.find("start.shは開けません"), std::string::npos) << told;
  EXPECT_NE(told.find("https://"), std::string::npos) << told;

  // The homepage item opens the maker's page, and says so when the opener cannot start.
  ChooseMenuItem(2, "Kelvoホームページ");
  ASSERT_EQ(opened.size(), 3u);
  EXPECT_EQ(opened[2], dir.host + "/docs/README.md");
  main->Opener = [](const std::string&) { return false; };
  AnswerTheNextBox();
  main->KelvoT1Click();
  EXPECT_NE(told.find("開けませんでした"), std::string::npos) << told;
}

// Once the window takes the system's reports, its own messages leave as they do: to the log
// and the console, as well as in the box.
TEST_F(HelpTest, TheWindowsOwnMessagesGoWhereTheSystemsReportsGo) {
  main->TakeSystemMessages(system->Messages.CurrentSink());
  dir.Write("game/start.sh", "#!/bin/sh\n");
  GameWithHelp(dir.system + "\\game\\start.sh");
  logs.clear();
  boxes.clear();
  AnswerTheNextBox();
  main->H2Click();
  EXPECT_NE(told.find("start.shは開けません"), std::string::npos) << told;
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(SjisToUtf8(boxes[0]), told);
  EXPECT_EQ(logs, boxes);
  ASSERT_FALSE(main->Console().Lines().empty());
  EXPECT_EQ(SjisToUtf8(main->Console().Lines().back().Text), told);
}

TEST_F(HelpTest, AHelpFileThatIsASecureWebAddressIsKeptAsItIs) {
  // The start takes the help file from the default project; a web address stays as it is.
  dir.Write("Usr\\default.kelvoprj",
            "<resourcelist name=\"project\">\n <resourcelist name=\"params\">\n"
            "  <param name=\"helpfile\" value=\"https://example.com/help\"/>\n"
            " </resourcelist>\n</resourcelist>\n");
  main.reset();
  player.reset();
  startProject(NewSystem());
  EXPECT_EQ(system->Projects.helpFile, "https://example.com/help");
}

}  // namespace
}  // namespace kelvo::testing
