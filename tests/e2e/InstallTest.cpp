// The installed player: `cmake --install` into a fresh prefix, then the bundled game played
// from PREFIX/bin/kelvo with no --root, its program directory PREFIX/share/kelvo read-only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "e2e/RunKelvo.h"
#include "platform/Files.h"
#include "platform/ImageFile.h"
#include "support/ScratchDir.h"

namespace kelvo::testing {
namespace {

namespace fs = std::filesystem;

// The files of a folder tree with their last-write times.
std::map<fs::path, fs::file_time_type> FileTimes(const fs::path& dir) {
  std::map<fs::path, fs::file_time_type> times;
  if (!fs::is_directory(dir)) return times;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) times[fs::relative(e.path(), dir)] = e.last_write_time();
  return times;
}

void SetWritable(const fs::path& dir, bool writable) {
  const fs::perms w = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  const auto how = writable ? fs::perm_options::add : fs::perm_options::remove;
  fs::permissions(dir, w, how);
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir))
    if (!e.is_symlink()) fs::permissions(e.path(), w, how);
}

class InstalledPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    const TKelvoRun install =
        RunProgram(KELVO_CMAKE, {"--install", KELVO_BUILD_DIR, "--prefix", prefix_.string()},
                   {.stdoutTo = "/dev/null"});
    ASSERT_EQ(install.exitCode, 0) << install.err;
    SetWritable(programDir_, false);
  }
  void TearDown() override {
    if (fs::exists(programDir_)) SetWritable(programDir_, true);
  }

  // Plays the installed player as a user would: no --root, the user's folders in the scratch
  // folder. A run as root writes everywhere, so there the user's folders are chosen by the
  // variable that stands in for a folder it cannot write.
  TKelvoRun Play(const std::string& shot) const {
    std::string env = "HOME='" + scratch_.HostPath("home") + "' XDG_CACHE_HOME='" +
                      cache_.string() + "' XDG_CONFIG_HOME='" + scratch_.HostPath("config") + "'";
    if (::geteuid() == 0) env += " KELVO_USER_FOLDERS=1";
    return RunProgram((prefix_ / "bin" / "kelvo").string(),
                      {"--headless", "--frames", "30", "--screenshot", shot},
                      {.before = "export " + env, .timeoutSeconds = 120});
  }

  ScratchDir scratch_;
  const fs::path prefix_ = fs::path(scratch_.host) / "prefix";
  const fs::path programDir_ = prefix_ / "share" / "kelvo";
  const fs::path cache_ = fs::path(scratch_.host) / "cache";
};

TEST_F(InstalledPlayer, LaysOutProgramsDataDocsAndTheDesktopFiles) {
  for (const char* file :
       {"bin/kelvo", "bin/kelvo-paint", "bin/kelvo-sheetmaker", "bin/kelvo-songc",
        "bin/kelvo-maketones", "share/kelvo/kernel/resource.kelvores",
        "share/kelvo/kernel/splash.png", "share/kelvo/kernel/banner.bmp",
        "share/kelvo/kernel/images/404.bmp", "share/kelvo/kernel/modules/example/example.so",
        "share/kelvo/tones.wdt", "share/kelvo/Usr/default.kelvoprj",
        "share/kelvo/Usr/images/ships.png", "share/kelvo/Usr/files/scores.dat",
        "share/kelvo/docs/README.md", "share/doc/kelvo/README.md",
        "share/applications/kelvo.desktop", "share/icons/hicolor/48x48/apps/kelvo.png",
        "share/mime/packages/kelvo.xml"})
    EXPECT_TRUE(fs::is_regular_file(prefix_ / file)) << file;
  // The build's scratch files stay behind.
  EXPECT_FALSE(fs::exists(programDir_ / "Temp"));
  EXPECT_FALSE(fs::exists(programDir_ / "kernel" / "art"));
  // The memory card is a new, empty one, whatever runs of the build left on the build's.
  const TKelvoRun fresh = RunKelvo({"card", scratch_.HostPath("empty.dat")});
  ASSERT_EQ(fresh.exitCode, 0) << fresh.err;
  EXPECT_EQ(ReadWholeFile((programDir_ / "Usr/files/scores.dat").string()),
            ReadWholeFile(scratch_.HostPath("empty.dat")));
  // The icon is the desktop's size.
  std::unique_ptr<TSurface> icon =
      LoadImageFile(FromPosixPath((prefix_ / "share/icons/hicolor/48x48/apps/kelvo.png").string()));
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->Width(), 48);
  EXPECT_EQ(icon->Height(), 48);
}

TEST_F(InstalledPlayer, PlaysTheBundledGameWithItsCachesInTheUsersFolder) {
  // The same run in the build tree is the picture to match.
  const std::string expected = scratch_.HostPath("expected.png");
  const TKelvoRun reference = RunKelvo({"--headless", "--frames", "30", "--screenshot", expected});
  ASSERT_EQ(reference.exitCode, 0) << reference.err;

  const std::string first = scratch_.HostPath("first.png");
  const TKelvoRun run = Play(first);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::unique_ptr<TSurface> want = LoadImageFile(FromPosixPath(expected));
  std::unique_ptr<TSurface> got = LoadImageFile(FromPosixPath(first));
  ASSERT_TRUE(want && got);
  ASSERT_EQ(got->Width(), want->Width());
  ASSERT_EQ(got->Height(), want->Height());
  int differing = 0;
  for (int32_t y = 0; y < got->Height(); ++y)
    for (int32_t x = 0; x < got->Width(); ++x) differing += got->Pixel(x, y) != want->Pixel(x, y);
  EXPECT_EQ(differing, 0);

  // Nothing was written into the program directory; the class files of the kernel and the
  // game and the page initialiser are in one folder of the user's cache.
  EXPECT_FALSE(fs::exists(programDir_ / "Temp"));
  ASSERT_TRUE(fs::is_directory(cache_ / "kelvo"));
  std::vector<fs::path> folders;
  for (const fs::directory_entry& e : fs::directory_iterator(cache_ / "kelvo"))
    folders.push_back(e.path());
  ASSERT_EQ(folders.size(), 1u);
  const std::map<fs::path, fs::file_time_type> made = FileTimes(folders[0]);
  int kernelClasses = 0, gameClasses = 0, initialisers = 0;
  for (const auto& [file, time] : made) {
    const std::string name = file.string();
    kernelClasses += name.starts_with("class_kernel");
    gameClasses += name.starts_with("class_Usr");
    initialisers += name.starts_with("init_Usr");
  }
  EXPECT_GT(kernelClasses, 10);
  EXPECT_GT(gameClasses, 0);
  EXPECT_EQ(initialisers, 1);

  // A second run takes the class files as they are (a compiled class rewrites its file) and
  // shows the same picture.
  const std::string second = scratch_.HostPath("second.png");
  const TKelvoRun again = Play(second);
  ASSERT_EQ(again.exitCode, 0) << again.err;
  const std::map<fs::path, fs::file_time_type> after = FileTimes(folders[0]);
  for (const auto& [file, time] : made) {
    if (!file.string().starts_with("class_")) continue;
    ASSERT_TRUE(after.count(file)) << file;
    EXPECT_EQ(after.at(file), time) << file << " was written again";
  }
  EXPECT_EQ(ReadWholeFile(second), ReadWholeFile(first));
}

}  // namespace
}  // namespace kelvo::testing
