#include "platform/PeoplePaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/ShiftJis.h"
#include "support/ScratchDir.h"

namespace kelvo {
namespace {

// A game folder (with the folders images and 表, whose trail byte is a backslash) and a
// program directory (with kernel) in a scratch folder, so that what counts as a folder is real.
class PeoplePathsTest : public ::testing::Test {
 protected:
  PeoplePathsTest() {
    for (const char* folder : {"game/images", "game/\xE8\xA1\xA8", "prog/kernel"})
      std::filesystem::create_directories(dir.HostPath(folder));
  }
  std::string Shown(const std::string& text, const std::string& gameFolder) const {
    return SjisToUtf8(PathsForPeople(Utf8ToSjis(text), Utf8ToSjis(gameFolder), program));
  }
  testing::ScratchDir dir;
  const std::string host = dir.host;
  const std::string game = SjisToUtf8(dir.system) + "\\game";
  const std::string program = dir.system + "\\prog";
};

TEST_F(PeoplePathsTest, AbsolutePathsBecomeRelativeInsideTheGameAndWholeWithSlashesOutside) {
  const std::string kernel = SjisToUtf8(program) + "\\kernel\\classes\\game\\Char.kelvo";
  const struct {
    std::string text, shown;
  } cases[] = {
      {game + "\\Hero.kelvo:3:7: 文法エラー:" + game + "\\Hero.kelvo",
       "Hero.kelvo:3:7: 文法エラー:Hero.kelvo"},
      {"  at Hero.main (" + game + "\\shooter\\Actor.kelvo:12:5)",
       "  at Hero.main (shooter/Actor.kelvo:12:5)"},
      {"  at Char.update (" + kernel + ":40:3)",
       "  at Char.update (" + host + "/prog/kernel/classes/game/Char.kelvo:40:3)"},
      // Japanese text right before or after a path, and inside one.
      {"ファイル" + game + "\\x.pngが見つかりません", "ファイルx.pngが見つかりません"},
      {game + "\\表\\絵.png", "表/絵.png"},
      // Spaces inside a path; a space and a backslash begin the next one.
      {"Loading Page " + game + "\\my page.cmml", "Loading Page my page.cmml"},
      {game + "\\a.kelvo " + SjisToUtf8(dir.system) + "\\b.kelvo", "a.kelvo " + host + "/b.kelvo"},
      // The message's own dots before the path.
      {"hashCode .." + game + "\\default.kelvoprj", "hashCode ..default.kelvoprj"},
      // The game's folder itself, and a folder whose name only begins like it.
      {"project " + game, "project " + host + "/game"},
      {game + "y\\a.kelvo", host + "/gamey/a.kelvo"},
      // Relative paths from a folder of the game or of the program directory.
      {"Compiling kernel\\classes\\lang\\Object.kelvo",
       "Compiling kernel/classes/lang/Object.kelvo"},
      {"picture images\\sheet.png of $pat", "picture images/sheet.png of $pat"},
      // Backslashes that are no paths stay.
      {"pattern \\d+\\s in a\\b, '\\', no\\such and ..\\up",
       "pattern \\d+\\s in a\\b, '\\', no\\such and ..\\up"},
      {"x" + game + "\\a.kelvo", "x" + game + "\\a.kelvo"},
  };
  for (const auto& c : cases) EXPECT_EQ(Shown(c.text, game), c.shown) << c.text;
}

TEST_F(PeoplePathsTest, WithoutAGameFolderEveryAbsolutePathIsWhole) {
  EXPECT_EQ(Shown(game + "\\Hero.kelvo:1:2: x", ""), host + "/game/Hero.kelvo:1:2: x");
  EXPECT_EQ(Shown("images\\sheet.png", ""), "images\\sheet.png");
}

}  // namespace
}  // namespace kelvo
