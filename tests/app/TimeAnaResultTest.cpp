/*
 * Checks how the time analyzer's measurements become the result table. It covers the caption, the
 * column titles and number formatting, the rows ResultRows builds, the tab-separated ProfileTable
 * text and the TFormTimeAnaResult window. The fixture gives a TTimeAnalyzer a fake microsecond
 * clock and four timed phases, so each row can be worked out by hand. The window copies the rows
 * when it is shown or sorted, not when the analyzer changes.
 */
#include "app/TimeAnaResult.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/TimeAnaResultWindow.h"
#include "platform/ShiftJis.h"
#include "platform/TimeAnalyzer.h"

namespace kelvo {
namespace {

using Rows = std::vector<std::vector<std::string>>;

TEST(TimeAnaResult, TitlesAndNumbersAsTheTableShowsThem) {
  EXPECT_EQ(SjisToUtf8(ResultCaption()), "測定結果");
  std::vector<std::string> titles;
  for (const std::string& t : ResultTitles()) titles.push_back(SjisToUtf8(t));
  EXPECT_EQ(titles,
            (std::vector<std::string>{"No.", "通過回数", "合計ms", "%", "1回平均ms", "合計us"}));
  struct Case {
    double value;
    const char* text;
  };
  // Values print with at most 15 significant digits and no trailing zeros: 1/3 gives
  // 0.333333333333333, 200/3 rounds to 66.6666666666667, and whole numbers have no point.
  for (const Case& c :
       {Case{0, "0"}, Case{100, "100"}, Case{2.5, "2.5"}, Case{1.0 / 3, "0.333333333333333"},
        Case{200.0 / 3, "66.6666666666667"}, Case{123456789012, "123456789012"}})
    EXPECT_EQ(SlotValueText(c.value), c.text);
}

class TimeAnaTables : public ::testing::Test {
 protected:
  TimeAnaTables() {
    analyzer.Reset();
    Phase(60, 2'000);
    Phase(10, 1'500);
    Phase(10, 1'500);
    Phase(50, 0);
    analyzer.ShowResult();
  }
  // The clock moves only inside a phase, by exactly us microseconds between Enter and Leave.
  void Phase(int slot, int64_t us) {
    analyzer.Enter(slot);
    now += us;
    analyzer.Leave(slot);
  }

  // Declared before analyzer, so it already holds 0 when the analyzer is built with a clock that
  // reads it.
  int64_t now = 0;
  TTimeAnalyzer analyzer{[this] { return now; }};
};

TEST_F(TimeAnaTables, RowsFollowTheDisplayOrderAndLeaveOutSlotsWithoutPasses) {
  // Slot 0 shows one pass over 5000 us, the sum of all phases, and is the 100% base. Slot 10 has
  // 1500 + 1500 = 3000 us over 2 passes, so 60% and 1.5 ms each, and slot 60 has 40%. Slot 50
  // passed once in 0 us and still gets a row.
  const Rows byNumber = {{"0", "1", "5", "100", "5", "5000"},
                         {"10", "2", "3", "60", "1.5", "3000"},
                         {"50", "1", "0", "0", "0", "0"},
                         {"60", "1", "2", "40", "2", "2000"}};
  EXPECT_EQ(ResultRows(analyzer), byNumber);
  for (auto order : {TTimeAnalyzer::TOrder::Total, TTimeAnalyzer::TOrder::Average,
                     TTimeAnalyzer::TOrder::Passes}) {
    analyzer.SortBy(order);
    EXPECT_EQ(ResultRows(analyzer).size(), 4u);  // never a slot without passes
  }
  analyzer.SortBy(TTimeAnalyzer::TOrder::Total);
  const Rows byTotal = ResultRows(analyzer);
  // By total, largest first: 5000, 3000, 2000, then slot 50 with 0.
  EXPECT_EQ(byTotal[0][0], "0");
  EXPECT_EQ(byTotal[1][0], "10");
  EXPECT_EQ(byTotal[2][0], "60");
  EXPECT_EQ(byTotal[3][0], "50");
}

TEST_F(TimeAnaTables, TheProfileTableListsSlotsAscendingWhateverTheOrder) {
  analyzer.SortBy(TTimeAnalyzer::TOrder::Passes);
  EXPECT_EQ(ProfileTable(analyzer),
            "slot\tpasses\ttotal_ms\tpercent\taverage_ms\ttotal_us\n"
            "0\t1\t5\t100\t5\t5000\n"
            "10\t2\t3\t60\t1.5\t3000\n"
            "50\t1\t0\t0\t0\t0\n"
            "60\t1\t2\t40\t2\t2000\n");
}

TEST_F(TimeAnaTables, TheWindowShowsTheTableInNumberOrderAndKeepsItUntilSortedAgain) {
  TFormTimeAnaResult window(analyzer);
  analyzer.SortBy(TTimeAnalyzer::TOrder::Total);
  window.Show();
  ASSERT_TRUE(window.IsOpen());
  EXPECT_EQ(window.Titles(), ResultTitles());
  EXPECT_EQ(window.Rows(), ResultRows(analyzer));
  EXPECT_EQ(window.Rows().front()[0], "0");
  EXPECT_EQ(window.Rows().back()[0], "60");
  // The table is what was measured when it was shown: phases after it change nothing until an
  // order button fills it again.
  Phase(50, 9'000);
  // Slot 50, third in number order, still shows one pass though the analyzer now counts two.
  EXPECT_EQ(window.Rows()[2][1], "1");
  window.SortClick(TTimeAnalyzer::TOrder::Passes);
  const std::vector<std::string> top = {window.Rows()[0][0], window.Rows()[1][0]};
  // Slots 10 and 50 both have two passes, so either may come first.
  EXPECT_TRUE(top == (std::vector<std::string>{"10", "50"}) ||
              top == (std::vector<std::string>{"50", "10"}));
  EXPECT_EQ(window.Rows()[0][1], "2");
  EXPECT_EQ(window.Rows()[1][1], "2");
}

}  // namespace
}  // namespace kelvo
