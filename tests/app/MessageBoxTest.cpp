// Message boxes in a window run: a report waits until its box is closed, handling events and
// timers meanwhile; boxes opened meanwhile go above it; nothing waits once the window is gone.
#include "app/MessageBoxes.h"

#include <gtest/gtest.h>

#include "app/MainWindowFixture.h"

namespace kelvo::testing {
namespace {

class MessageBoxTest : public MainWindowFixture {
 protected:
  // Reports go to the main window's boxes, as in a window run.
  MessageBoxTest() {
    system->Messages.SetSink([this, collect = Collect()](const TReport& report) {
      collect(report);
      if (report.Box) main->WaitForMessageBox(report.Text);
    });
  }
};

TEST_F(MessageBoxTest, AReportWaitsForItsBoxHandlingEventsAndTimersMeanwhile) {
  int ticks = 0;
  TTimer timer(10, [&] { ++ticks; });
  timer.SetEnabled(true, clock.NowMs());
  timers.Add(timer);
  bool shownWhileWaiting = false;
  window.script = {
      [&](TWindowEvents&) {
        clock.Advance(50);
        main->Present();
        shownWhileWaiting =
            main->MessageBoxes().Count() == 1 && AnyInk(main->MessageBoxes().OkRect());
      },
      [&](TWindowEvents&) { clock.Advance(50); },
      [&](TWindowEvents& events) {
        const TRect ok = main->MessageBoxes().OkRect();
        events.MouseMoved(ok.Left + 5, ok.Top + 5, false, false);
        events.MousePressed(ok.Left + 5, ok.Top + 5, true, false, false);
        events.MouseReleased(ok.Left + 5, ok.Top + 5, false);
      },
  };
  system->Diagnostics.Report(SJ("実行時エラー:テスト"), true);
  EXPECT_TRUE(window.script.empty());  // it returned only once OK was clicked
  EXPECT_TRUE(shownWhileWaiting);
  EXPECT_GE(ticks, 2);  // the timers ran while it waited
  EXPECT_EQ(main->MessageBoxes().Count(), 0u);
  EXPECT_FALSE(main->Ui().TakesMouseAt(300, 200));  // the game has the mouse again
}

TEST_F(MessageBoxTest, KeysCloseTheBoxOnTopAndABoxOpenedMeanwhileGoesAbove) {
  std::vector<std::string> seen;
  window.script = {
      [&](TWindowEvents&) {
        // An event handled while the first box waits reports again.
        seen.push_back(SjisToUtf8(main->MessageBoxes().TopText()));
        system->Diagnostics.MessageBox(SJ("二つ目"));
        seen.push_back(SjisToUtf8(main->MessageBoxes().TopText()));
      },
      [&](TWindowEvents& events) {
        seen.push_back(SjisToUtf8(main->MessageBoxes().TopText()));
        events.KeyTyped(0x0D);
      },
  };
  // The second box's own wait: Escape.
  window.script.insert(window.script.begin() + 1, [&](TWindowEvents& events) {
    seen.push_back(SjisToUtf8(main->MessageBoxes().TopText()) + " on top of " +
                   std::to_string(main->MessageBoxes().Count() - 1));
    events.KeyTyped(0x1B);
  });
  system->Diagnostics.MessageBox(SJ("一つ目"));
  EXPECT_EQ(seen, (std::vector<std::string>{"一つ目", "二つ目 on top of 1", "一つ目", "一つ目"}));
  EXPECT_EQ(main->MessageBoxes().Count(), 0u);
  EXPECT_EQ(boxes.size(), 2u);
  // Closed from the keyboard, the boxes hold nothing back: the menus open again.
  main->Present();
  ClickIn(main->MenuLayout().Titles.at(0));
  EXPECT_EQ(main->MenuLayout().Open, 0);
}

TEST_F(MessageBoxTest, WhileABoxIsOpenTheGameAndTheKeysOfTheMainWindowWait) {
  player->Loop.runSwitch = true;
  ASSERT_TRUE(player->OpenClassPage(
      FromPosixPath(std::string(KELVO_FIXTURES) + "/play/Clicker.kelvo"), false));
  printed.clear();
  window.script = {[&](TWindowEvents& events) {
                     events.MousePressed(100, kTop + 50, true, false, false);
                     events.MouseReleased(100, kTop + 50, false);
                     events.KeyChanged(0x72, true);  // F3
                     events.KeyChanged(0x72, false);
                   },
                   [&](TWindowEvents& events) { events.KeyTyped(0x20); }};
  system->Diagnostics.MessageBox("box");
  EXPECT_TRUE(printed.empty());         // the click did not reach the game
  EXPECT_TRUE(player->Loop.runSwitch);  // F3 did not pause it
}

TEST_F(MessageBoxTest, OnceTheWindowIsClosedNothingWaits) {
  window.script = {[](TWindowEvents& events) { events.Closed(); }};
  system->Diagnostics.MessageBox("first");  // closing the window ends its wait
  EXPECT_TRUE(main->IsClosed());
  const int pumps = window.pumps;
  system->Diagnostics.MessageBox("second");
  EXPECT_EQ(window.pumps, pumps);
  EXPECT_EQ(boxes.size(), 2u);
}

}  // namespace
}  // namespace kelvo::testing
