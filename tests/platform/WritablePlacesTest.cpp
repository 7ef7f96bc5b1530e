// Where the player writes for a program directory: inside it when it can be written, else in
// the user's XDG folders, one folder per program directory.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/WritablePlaces.h"
#include "support/ScopedEnv.h"
#include "support/ScratchDir.h"

namespace kelvo {
namespace {

using testing::ScopedEnv;

class WritablePlacesTest : public ::testing::Test {
 protected:
  // Members initialise in declaration order, so scratch_ must stay first: program_ and home_ are
  // both built from its paths.
  testing::ScratchDir scratch_;
  const std::string program_ = scratch_.system + "\\kelvo";
  // HOME is given in host form, and the expected results come back in system form as
  // scratch_.system + "\\home". The three variables left without a value make each test start from
  // the defaults unless it sets them.
  ScopedEnv home_{"HOME", scratch_.host + "/home"};
  ScopedEnv cache_{"XDG_CACHE_HOME", std::nullopt};
  ScopedEnv config_{"XDG_CONFIG_HOME", std::nullopt};
  ScopedEnv forced_{"KELVO_USER_FOLDERS", std::nullopt};
};

// With a writable program directory, the cache and temp folders are both program_\Temp and the
// config folder is program_\Kernel. An empty program directory gives an empty cache path.
TEST_F(WritablePlacesTest, AWritableProgramDirectoryKeepsEverythingInside) {
  ForceDirectories(program_);
  EXPECT_TRUE(ProgramDirIsWritable(program_));
  EXPECT_EQ(CacheDir(program_), program_ + "\\Temp");
  EXPECT_EQ(TempDir(program_), program_ + "\\Temp");
  EXPECT_EQ(ConfigDir(program_), program_ + "\\Kernel");
  EXPECT_EQ(SettingsFile(program_), program_ + "\\Kernel\\Cookies.ini");
  EXPECT_EQ(CacheDir(""), "");
}

TEST_F(WritablePlacesTest, TheUsersFoldersFollowTheXdgVariables) {
  ForceDirectories(program_);
  // This inner ScopedEnv overrides the fixture's forced_ for the rest of the test. It makes the
  // directory count as unwritable even though it was just created.
  ScopedEnv forced("KELVO_USER_FOLDERS", "1");
  EXPECT_FALSE(ProgramDirIsWritable(program_));
  // The key depends only on the program directory, so one value serves every case below.
  const std::string key = ProgramDirKey(program_);
  const std::string home = scratch_.system + "\\home";
  struct Case {
    std::optional<std::string> cacheHome, configHome;
    std::string cache, config;
  };
  // Unset variables fall back to HOME/.cache and HOME/.config. Absolute host paths are taken and
  // returned in system form. A relative value ("c") and an empty one ("") both fall back to the
  // defaults.
  const Case cases[] = {
      {std::nullopt, std::nullopt, home + "\\.cache\\kelvo\\" + key,
       home + "\\.config\\kelvo\\" + key},
      {scratch_.host + "/c", scratch_.host + "/k", scratch_.system + "\\c\\kelvo\\" + key,
       scratch_.system + "\\k\\kelvo\\" + key},
      // A relative XDG folder is not taken.
      {"c", "", home + "\\.cache\\kelvo\\" + key, home + "\\.config\\kelvo\\" + key},
  };
  for (const Case& c : cases) {
    // These two ScopedEnv live for one iteration only, so each case starts again from the
    // fixture's unset variables.
    ScopedEnv cacheHome("XDG_CACHE_HOME", c.cacheHome);
    ScopedEnv configHome("XDG_CONFIG_HOME", c.configHome);
    EXPECT_EQ(CacheDir(program_), c.cache);
    EXPECT_EQ(ConfigDir(program_), c.config);
  }
  // The class files go there, and the folder is made on demand.
  const std::string classFile =
      CacheFileName(program_ + "\\kernel\\Object.kelvo", "class_", program_);
  // The loop's variables are gone by now, so the class file lands under the HOME default cache
  // folder.
  EXPECT_EQ(ExtractFileDir(classFile), home + "\\.cache\\kelvo\\" + key);
  EXPECT_TRUE(DirectoryExists(ExtractFileDir(classFile)));
  // Nothing was made inside the program directory, even though it exists.
  EXPECT_FALSE(DirectoryExists(program_ + "\\Temp"));
}

TEST_F(WritablePlacesTest, EachProgramDirectoryHasAFolderOfItsOwn) {
  const std::string a = "\\usr\\share\\kelvo", b = "\\opt\\kelvo\\share\\kelvo";
  // The key starts with the path's parts joined without separators plus "_": "usrsharekelvo_" is
  // 14 characters.
  EXPECT_EQ(ProgramDirKey(a).substr(0, 14), "usrsharekelvo_");
  EXPECT_NE(ProgramDirKey(a), ProgramDirKey(b));
  // This path has the same 14-character prefix, so whatever follows the underscore must tell the
  // two apart.
  EXPECT_NE(ProgramDirKey(a), ProgramDirKey("\\usr\\sharekelvo"));
  EXPECT_EQ(ProgramDirKey(a), ProgramDirKey(a + "\\"));
}

TEST_F(WritablePlacesTest, TheUsersSettingsWinOverTheInstalledOnes) {
  ScopedEnv forced("KELVO_USER_FOLDERS", "1");
  // This host-relative path is the same file as program_ + "\\Kernel\\Cookies.ini". Until the
  // user's folder holds a copy, SettingsFile returns the installed one.
  scratch_.Write("kelvo/Kernel/Cookies.ini", "env:statusBar=0\r\n");
  EXPECT_EQ(SettingsFile(program_), program_ + "\\Kernel\\Cookies.ini");
  // The path is computed before its folder exists; ForceDirectories must come before the write.
  const std::string kept = ResolvePath("Cookies.ini", ConfigDir(program_));
  ForceDirectories(ConfigDir(program_));
  WriteFileBytes(kept, "env:statusBar=1\r\n");
  EXPECT_EQ(SettingsFile(program_), kept);
}

TEST_F(WritablePlacesTest, GamesInsideTheProgramDirectoryWriteCopiesInTheUsersFolder) {
  ForceDirectories(program_);
  const std::string card = program_ + "\\Usr\\files\\scores.dat";
  EXPECT_EQ(UserCopyPath(program_, card), "");  // written in place
  ScopedEnv forced("KELVO_USER_FOLDERS", "1");
  struct Case {
    std::string path, copy;
  };
  // A path inside the program directory keeps its rest under ConfigDir, and the directory itself
  // maps to ConfigDir. A folder whose name only starts with "kelvo", and a relative path, get "".
  const Case cases[] = {
      {card, ConfigDir(program_) + "\\Usr\\files\\scores.dat"},
      {program_, ConfigDir(program_)},
      {scratch_.system + "\\games\\mine\\files\\x.dat", ""},  // a game of the user's own
      {scratch_.system + "\\kelvo2\\x.dat", ""},              // beside it, not in it
      {"files\\x.dat", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(UserCopyPath(program_, c.path), c.copy) << c.path;
}

TEST_F(WritablePlacesTest, AFolderThatCannotBeWrittenSendsWritesToTheUser) {
  // The permission change below does not stop root, so the test would not hold for it.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  ForceDirectories(program_);
  std::filesystem::permissions(ToPosixPath(program_), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  EXPECT_FALSE(ProgramDirIsWritable(program_));
  // XDG_CACHE_HOME is unset, so the fallback is HOME/.cache.
  EXPECT_EQ(CacheDir(program_),
            scratch_.system + "\\home\\.cache\\kelvo\\" + ProgramDirKey(program_));
  // Write permission goes back before the next check, which makes a folder inside program_.
  std::filesystem::permissions(ToPosixPath(program_), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  // A program directory that does not exist yet is made where it is named.
  EXPECT_TRUE(ProgramDirIsWritable(program_ + "\\new"));
}

}  // namespace
}  // namespace kelvo
