#include "app/Captures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/Player.h"
#include "graphics/Graphics.h"
#include "platform/ImageFile.h"
#include "support/GifFrames.h"
#include "support/KernelFixture.h"

namespace kelvo::testing {
namespace {

namespace fs = std::filesystem;

// The capture keys on a class played alone from the scratch folder: the clicker's square, and
// its corner turning red while the space key is held.
class CapturesTest : public KernelFixture {
 protected:
  CapturesTest() {
    startProject(NewSystem());
    graphics = TGraphics::Of(*system);
    graphics->Screen.CreateBackBuffer();
    player = std::make_unique<TPlayer>(*system, *graphics, clock);
    fs::copy_file(std::string(KELVO_FIXTURES) + "/play/Clicker.kelvo",
                  dir.HostPath("Clicker.kelvo"));
    EXPECT_TRUE(player->OpenClassPage(dir.system + "\\Clicker.kelvo", false));
    keys = std::make_unique<TCaptureKeys>(*system, graphics->Screen);
  }
  ~CapturesTest() override {
    keys.reset();
    player.reset();
  }

  void Passes(int n) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(TFrameLoop::kStepMs);
      player->Pass();
      keys->AfterPass(clock.NowMs());
    }
  }
  // Pixels of the presented frame that differ from `pixels` (a picture of its size).
  int64_t Differing(const std::vector<uint32_t>& pixels) {
    const TSurface& shown = graphics->Screen.PresentedFrame();
    const int32_t w = graphics->Screen.ClientWidth(), h = graphics->Screen.GameHeight();
    if (pixels.size() != static_cast<size_t>(w) * h) return -1;
    int64_t differ = 0;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        differ += pixels[static_cast<size_t>(y) * w + x] != shown.Pixel(x, y);
    return differ;
  }
  std::vector<fs::path> Captures(const ScratchDir& game) {
    std::vector<fs::path> files;
    if (fs::is_directory(game.HostPath("screenshots")))
      for (const auto& entry : fs::directory_iterator(game.HostPath("screenshots")))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
  }

  TSimulatedClock clock;
  TGraphics* graphics = nullptr;
  std::unique_ptr<TPlayer> player;
  std::unique_ptr<TCaptureKeys> keys;
};

// Beside the class played alone, or beside the page.
TEST_F(CapturesTest, F12SavesTheGameAreaInTheGamesFolderUnderANewName) {
  Passes(2);
  const std::string first = keys->Key(false, clock.NowMs());
  const std::string second = keys->Key(false, clock.NowMs());
  const std::vector<fs::path> files = Captures(dir);  // the "-2" sorts before the "."
  ASSERT_EQ(files.size(), 2u) << first << "\n" << second;
  // Both in one second of the wall clock, or the second one in the next: the names tell.
  const bool oneSecond = files[0].stem().string().ends_with("-2");
  // Shown relative to the game's folder, as the log has it; the second of the same second
  // gets a number.
  const fs::path& plain = oneSecond ? files[1] : files[0];
  EXPECT_EQ(first, "screenshot saved: screenshots/" + plain.filename().string());
  if (oneSecond) {
    EXPECT_EQ(files[0].filename().string(), plain.stem().string() + "-2.png");
  }
  EXPECT_EQ(logs.back(), second.c_str());
  const std::unique_ptr<TSurface> png = LoadImageFile(FromPosixPath(plain.string()));
  ASSERT_TRUE(png);
  std::vector<uint32_t> pixels;
  for (int32_t y = 0; y < png->Height(); ++y)
    for (int32_t x = 0; x < png->Width(); ++x) pixels.push_back(png->Pixel(x, y));
  EXPECT_EQ(Differing(pixels), 0);

  ScratchDir pageFolder;
  system->Boot.currentPageFile = pageFolder.system + "\\game.cmml";
  system->Boot.classPageFile.clear();
  keys->Key(false, clock.NowMs());
  EXPECT_EQ(Captures(pageFolder).size(), 1u);
  EXPECT_EQ(Captures(dir).size(), 2u);
}

TEST_F(CapturesTest, ShiftF12RecordsFromOnePressToTheNext) {
  Passes(2);
  const std::string started = keys->Key(true, clock.NowMs());
  EXPECT_TRUE(keys->Recording()) << started;
  Passes(5);
  system->Keys.SetKeyDown(32, true);  // the corner turns red: the last frame differs
  Passes(5);
  const std::string saved = keys->Key(true, clock.NowMs());
  EXPECT_FALSE(keys->Recording());
  const std::vector<fs::path> files = Captures(dir);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(saved.rfind("recording saved: screenshots/" + files[0].filename().string(), 0), 0u)
      << saved;
  const TGifFrames gif = ReadGifFrames(files[0].string());
  ASSERT_TRUE(gif.Error.empty()) << gif.Error;
  ASSERT_GE(gif.Frames.size(), 2u);
  EXPECT_NE(Differing(gif.Frames.front()), 0);
  EXPECT_EQ(Differing(gif.Frames.back()), 0);
  Passes(2);  // no longer recording: nothing more is written
  EXPECT_EQ(ReadGifFrames(files[0].string()).Frames.size(), gif.Frames.size());
}

// A file named "screenshots" where the folder should be, or a game that ships "screenshots" as
// a link to another folder: nothing is saved, and the author is told why instead of being told
// of a file that is not there.
TEST_F(CapturesTest, ACaptureThatCannotBeSavedSaysWhy) {
  ScratchDir elsewhere;
  struct Case {
    std::function<void()> prepare;
    const char* why;
  };
  const Case cases[] = {
      {[&] { dir.Write("screenshots", "a file"); }, "cannot be made"},
      {[&] { fs::create_directory_symlink(elsewhere.host, dir.HostPath("screenshots")); },
       "symbolic link"},
  };
  Passes(1);
  for (const Case& c : cases) {
    fs::remove(dir.HostPath("screenshots"));
    c.prepare();
    const std::string shot = keys->Key(false, clock.NowMs());
    EXPECT_EQ(shot.rfind("screenshot not saved: ", 0), 0u) << shot;
    EXPECT_NE(shot.find(c.why), std::string::npos) << shot;
    EXPECT_EQ(logs.back(), shot.c_str());
    const std::string gif = keys->Key(true, clock.NowMs());
    EXPECT_EQ(gif.rfind("recording not started: ", 0), 0u) << gif;
    EXPECT_FALSE(keys->Recording());
  }
  EXPECT_TRUE(fs::is_empty(elsewhere.host));
}

}  // namespace
}  // namespace kelvo::testing
