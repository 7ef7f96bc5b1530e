// Names a game gives stay inside its folder: by name and on disk, links on the way included.
#include "platform/Confinement.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/ScratchDir.h"

namespace kelvo::testing {
namespace {

namespace fs = std::filesystem;

// A game folder with a plain folder, a link to a folder outside, a link to a file inside, and
// a folder outside with a victim file.
class ConfinementTest : public ::testing::Test {
 protected:
  ConfinementTest() {
    dir.Write("game\\files\\save.dat", "s");
    dir.Write("outside\\victim.txt", "v");
    fs::create_directory_symlink(dir.HostPath("outside"), dir.HostPath("game/away"));
    fs::create_symlink("files/save.dat", dir.HostPath("game/alias.dat"));
    game = dir.system + "\\game";
  }
  ScratchDir dir;
  std::string game;
};

TEST_F(ConfinementTest, NamesInsideTheFolderAreKept) {
  const std::pair<std::string, std::string> cases[] = {
      {"save.dat", "save.dat"},
      {"files\\save.dat", "files\\save.dat"},
      {"files/save.dat", "files\\save.dat"},                 // a slash separates too
      {"files\\new\\deeper.dat", "files\\new\\deeper.dat"},  // missing parts are fine
      {"files\\..\\x.dat", "x.dat"},
  };
  for (const auto& [name, inside] : cases) {
    std::string why = "untouched";
    EXPECT_EQ(ConfinedPath(game, name, &why), game + "\\" + inside) << name;
    EXPECT_EQ(why, "untouched") << name;
  }
}

TEST_F(ConfinementTest, NamesThatLeadOutAreRefusedWithTheReason) {
  const std::pair<std::string, std::string> cases[] = {
      {"..\\x.dat", "it leads out of the game's folder"},
      {"../outside/victim.txt", "it leads out of the game's folder"},
      {"files\\..\\..\\x.dat", "it leads out of the game's folder"},
      {".", "it leads out of the game's folder"},  // the folder itself is no file
      {"\\tmp\\x.dat", "it is an absolute path"},
      {"/tmp/x.dat", "it is an absolute path"},
      {"C:\\x.dat", "it is an absolute path"},
      {"c:x.dat", "it is an absolute path"},
      {"away\\victim.txt", "it passes through the symbolic link away"},
      {"away", "it passes through the symbolic link away"},
      {"alias.dat", "it passes through the symbolic link alias.dat"},
  };
  for (const auto& [name, reason] : cases) {
    std::string why;
    EXPECT_EQ(ConfinedPath(game, name, &why), "") << name;
    EXPECT_EQ(why, reason) << name;
  }
  std::string why;
  EXPECT_EQ(ConfinedPath("", "x.dat", &why), "");
  EXPECT_EQ(why, "there is no game folder");
}

TEST_F(ConfinementTest, AFolderWhoseNameDiffersOnlyInCaseIsNotTheGame) {
  // "GAME" beside "game": by name it is inside (names ignore case), on disk it is another.
  dir.Write("GAME\\x.dat", "x");
  std::string why;
  EXPECT_FALSE(StaysInsideFolder(game, dir.system + "\\GAME\\x.dat", &why));
  EXPECT_EQ(why, "it leads out of the game's folder");
  EXPECT_TRUE(StaysInsideFolder(game, game + "\\files\\save.dat"));
}

}  // namespace
}  // namespace kelvo::testing
