#include "app/Console.h"

#include <gtest/gtest.h>

#include "app/MainWindowFixture.h"
#include "platform/ShiftJis.h"

namespace kelvo::testing {
namespace {

TEST(Console, LinesAreSortedIntoPrintsWarningsAndErrors) {
  TConsole console;
  struct Case {
    TReport report;
    bool printed;  // the print sink had it too
    TConsoleKind kind;
  };
  const std::string runtime = Utf8ToSjis(
      "3はオブジェクトではないため、メソッドfooを呼び出せません\n  at Err.f (Err.kelvo:2:31)");
  const Case cases[] = {
      {{"Loading Page \\tmp\\game\\play.cmml"}, false, TConsoleKind::Log},
      // print's log line comes first; the print makes it the game's own.
      {{"score 10"}, true, TConsoleKind::Print},
      {{"Hero.kelvo:3:7: " + Utf8ToSjis("文法エラー:Hero.kelvo"), false, true},
       false,
       TConsoleKind::Error},
      {{"Hero.kelvo:12:5: warning: member scroe is read but never assigned"},
       false,
       TConsoleKind::Warning},
      // The checker's warnings as a page loads: a file in a folder of the game, a space in it.
      {{"shooter/My Ship.kelvo:4:3: warning: statement after return in the same block is never "
        "run"},
       false,
       TConsoleKind::Warning},
      {{runtime, true, true}, false, TConsoleKind::Error},
      // A box that tells of no error raises no banner.
      {{Utf8ToSjis("保存しました"), true, false}, false, TConsoleKind::Log},
  };
  for (const Case& c : cases) {
    console.Report(c.report);
    if (c.printed) console.Printed(c.report.Text);
  }
  ASSERT_EQ(console.Lines().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(console.Lines()[i].Text, cases[i].report.Text) << i;
    EXPECT_EQ(console.Lines()[i].Kind, cases[i].kind) << i;
  }
  // The banner: the run-time error's first line.
  EXPECT_EQ(console.Banner(), "3はオブジェクトではないため、メソッドfooを呼び出せません");
  console.DismissBanner();
  EXPECT_EQ(console.Banner(), "");
  // The filter keeps the errors and warnings.
  console.ErrorsOnly = true;
  const std::vector<const TConsoleLine*> shown = console.Shown();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0], &console.Lines()[2]);
  EXPECT_EQ(shown[3], &console.Lines()[5]);
}

TEST(Console, TheSystemsDetailLinesOnlyWhenAskedFor) {
  TConsole console;
  const TReport detail{"Compiling Usr\\Hero.kelvo", false, false, true};
  console.Report(detail);
  EXPECT_TRUE(console.Lines().empty());
  console.ShowDetail = true;  // --verbose
  console.Report(detail);
  ASSERT_EQ(console.Lines().size(), 1u);
  EXPECT_EQ(console.Lines()[0].Text, detail.Text);
}

TEST(Console, TheOldestLinesGoBeyondTheLimit) {
  TConsole console;
  for (size_t i = 0; i < TConsole::kMaxLines + 10; ++i) console.Report({std::to_string(i)});
  ASSERT_EQ(console.Lines().size(), TConsole::kMaxLines);
  EXPECT_EQ(console.Lines().front().Text, "10");
  EXPECT_EQ(console.Lines().back().Text, std::to_string(TConsole::kMaxLines + 9));
}

class ConsoleWindowTest : public MainWindowFixture {};

// In the window: Ctrl+F11 shows the console; a run-time error still waits in its message box,
// goes into the console with its trace, and raises the banner over the game until its close
// box is clicked. Log lines still reach the log.
TEST_F(ConsoleWindowTest, CtrlF11ShowsTheConsoleAndAnErrorRaisesTheBanner) {
  main->TakeSystemMessages(system->Messages.CurrentSink());
  constexpr int kControl = 0x11;
  main->Present();
  EXPECT_FALSE(main->Console().IsOpen());
  Chord(kControl, 0x7A);
  EXPECT_TRUE(main->Console().IsOpen());

  logs.clear();
  AnswerTheNextBox();
  Run("extends classes.lang.Object; print(\"before\"); a = 3; a.foo();", 2);
  EXPECT_NE(told.find("メソッドfoo"), std::string::npos) << told;  // the box showed
  const TConsole& console = main->Console();
  ASSERT_GE(console.Lines().size(), 2u);
  EXPECT_EQ(console.Lines().back().Kind, TConsoleKind::Error);
  EXPECT_NE(console.Lines().back().Text.find("  at "), std::string::npos);
  bool printedLine = false;
  for (const TConsoleLine& line : console.Lines())
    printedLine |= line.Text == "before" && line.Kind == TConsoleKind::Print;
  EXPECT_TRUE(printedLine);
  EXPECT_FALSE(logs.empty());  // the log had them too

  main->Present();
  const TRect banner{0, kTop, graphics->Screen.ClientWidth(), kTop + 18};
  EXPECT_TRUE(AnyPixel(banner, 0x2020B0));
  EXPECT_FALSE(console.Banner().empty());
  ClickIn(console.BannerCloseRect());
  EXPECT_TRUE(console.Banner().empty());
  main->Present();
  EXPECT_FALSE(AnyPixel(banner, 0x2020B0));

  Chord(kControl, 0x7A);
  EXPECT_FALSE(main->Console().IsOpen());
}

}  // namespace
}  // namespace kelvo::testing
