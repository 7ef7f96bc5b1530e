// The loader window: its place, its timing (at least 2 seconds, and until the system is
// ready), the bar it draws, and its hold on the game's start.
#include "app/LoaderWindow.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/MainWindowFixture.h"

namespace kelvo::testing {
namespace {

TEST(LoaderWindow, IsCentredOverTheMainWindowWithHalvesTruncatedTowardZero) {
  TSimulatedClock clock;
  TLoaderWindow loader(
      clock, [] { return true; }, [] {});
  loader.FormCreate({0, 0, 560, 423});
  EXPECT_EQ(loader.Bounds(), (TRect{183, 154, 183 + 193, 154 + 114}));
  loader.FormCreate({100, 50, 200, 150});  // smaller than the splash: it sticks out
  EXPECT_EQ(loader.Bounds().Left, 100 + (100 - 193) / 2);
  EXPECT_EQ(loader.Bounds().Left, 54);
  EXPECT_EQ(loader.Bounds().Top, 50 + (100 - 114) / 2);
}

TEST(LoaderWindow, StaysTwoSecondsAndUntilTheSystemIsReadyThenStartsTheGame) {
  TSimulatedClock clock;
  bool ready = false;
  int starts = 0;
  TLoaderWindow loader(
      clock, [&] { return ready; }, [&] { ++starts; });
  TTimers timers;
  timers.Add(loader.Timer1());
  loader.FormCreate({0, 0, 560, 423});
  EXPECT_FALSE(loader.Visible());
  loader.FormShow();
  auto at = [&](double ms) {
    clock.Advance(ms - clock.NowMs());
    timers.Tick(clock.NowMs());
  };
  at(0);
  EXPECT_EQ(loader.BarWidth(), 0);
  at(100);
  EXPECT_EQ(loader.BarWidth(), 100 * 193 / 2000);
  at(150);  // between two ticks of the timer the bar stays
  EXPECT_EQ(loader.BarWidth(), 100 * 193 / 2000);
  loader.Timer1Timer();  // a log line runs the handler at once
  EXPECT_EQ(loader.BarWidth(), 150 * 193 / 2000);
  at(1000);
  EXPECT_EQ(loader.BarWidth(), 96);
  ready = true;
  at(1900);
  EXPECT_EQ(loader.BarWidth(), 183);
  EXPECT_TRUE(loader.Visible());  // ready, but not 2 seconds yet
  ready = false;
  at(2000);
  at(2100);
  EXPECT_TRUE(loader.Visible());  // 2 seconds, but not ready
  EXPECT_EQ(starts, 0);
  ready = true;
  at(2200);
  EXPECT_FALSE(loader.Visible());
  EXPECT_EQ(starts, 1);
  // Hidden, its timer is off: log lines do not start the game again.
  at(2300);
  loader.Timer1Timer();
  EXPECT_EQ(starts, 1);
  // Shown again (after a run-time error), it counts its 2 seconds afresh.
  loader.FormShow();
  EXPECT_EQ(loader.BarWidth(), 0);
  at(2400);
  EXPECT_TRUE(loader.Visible());
  EXPECT_EQ(loader.BarWidth(), 100 * 193 / 2000);
  at(4400);
  EXPECT_FALSE(loader.Visible());
  EXPECT_EQ(starts, 2);
}

class LoaderInTheMainWindowTest : public MainWindowFixture {
 protected:
  LoaderInTheMainWindowTest() {
    // The splash picture the build paints, in this program directory.
    const std::filesystem::path built =
        std::filesystem::path(KELVO_EXE).parent_path() / "kernel" / "splash.png";
    std::filesystem::copy_file(built, std::filesystem::path(dir.host) / "kernel" / "splash.png");
  }
};

TEST_F(LoaderInTheMainWindowTest, TheSplashShowsItsPictureTextAndBarAboveTheGame) {
  // A main window made now finds the picture.
  main.reset();
  main = std::make_unique<TMainWindow>(window, *system, *player, Devices().InputBox, nullptr, clock,
                                       timers);
  ASSERT_NE(main->Loader().Picture(), nullptr);
  EXPECT_EQ(main->Loader().Picture()->Width(), TLoaderWindow::kWidth);
  EXPECT_EQ(main->Loader().Picture()->Height(), TLoaderWindow::kHeight);
  system->Boot.SystemReady = false;
  main->ShowLoaderWindow();
  // A page started while the splash shows waits for it.
  ASSERT_TRUE(player->OpenClassPage(
      FromPosixPath(std::string(KELVO_FIXTURES) + "/play/Clicker.kelvo"), false))
      << Boxes();
  EXPECT_FALSE(player->Loop.runSwitch);
  clock.Advance(1000);
  main->Tick();
  main->Tick();
  const TRect splash = main->Loader().Bounds();
  ASSERT_EQ(main->Loader().BarWidth(), 96);
  const TRect bar{splash.Left, splash.Bottom - 4, splash.Left + 96, splash.Bottom};
  for (int32_t y = bar.Top; y < bar.Bottom; ++y) {
    EXPECT_EQ(window.shown.Pixel(bar.Left + 1, y), TLoaderWindow::kBarColour) << y;
    EXPECT_EQ(window.shown.Pixel(bar.Right - 1, y), TLoaderWindow::kBarColour) << y;
    EXPECT_NE(window.shown.Pixel(bar.Right + 1, y), TLoaderWindow::kBarColour) << y;
  }
  EXPECT_NE(window.shown.Pixel(bar.Left + 1, bar.Top - 1), TLoaderWindow::kBarColour);
  // The picture's top-left pixel, and "Now Loading....." in ink at (8, 48).
  EXPECT_EQ(window.shown.Pixel(splash.Left, splash.Top), main->Loader().Picture()->Pixel(0, 0));
  EXPECT_TRUE(AnyInk({splash.Left + 8, splash.Top + 48, splash.Left + 40, splash.Top + 72}));

  // Ready and 2 seconds on: the splash goes, the game starts.
  system->Boot.SystemReady = true;
  clock.Advance(1100);
  main->Tick();
  EXPECT_FALSE(main->Loader().Visible());
  EXPECT_TRUE(player->Loop.runSwitch);
  Passes(1);
  EXPECT_NE(window.shown.Pixel(bar.Left + 1, bar.Bottom - 1), TLoaderWindow::kBarColour);
  EXPECT_EQ(window.shown.Pixel(100, kTop + 50), 0x0000FFu);  // the game's square

  // An error that escapes a frame-loop pass shows it again.
  player->ShowLoaderWindow();
  EXPECT_TRUE(main->Loader().Visible());
}

TEST_F(LoaderInTheMainWindowTest, AClickOnTheSplashOpensTheMakersPage) {
  main->ShowLoaderWindow();
  main->Present();
  Click(main->Loader().Bounds().Left + 20, main->Loader().Bounds().Top + 20);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], dir.host + "/docs/README.md");
}

}  // namespace
}  // namespace kelvo::testing
