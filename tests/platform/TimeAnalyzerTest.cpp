/*
 * Tests TTimeAnalyzer on a clock the fixture owns, so every duration is exact. Reset starts slot
 * 0, Enter and Leave bracket a slot, ShowResult closes slot 0 and fills the percentages, and
 * SlotValue reads one column of one slot. Totals count millisecond ticks taken from the
 * microsecond clock, while the micros column keeps exact time.
 */
#include "platform/TimeAnalyzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace kelvo {
namespace {

// An analyzer on a clock the test moves, in microseconds.
class TimeAnalyzerTest : public ::testing::Test {
 protected:
  void Wait(int64_t us) { now += us; }
  double Value(int slot, int column) const { return analyzer.SlotValue(slot, column); }

  int64_t now = 1'000'000;
  // The lambda captures this, so it reads now as Wait changes it; now is declared first, so it is
  // set before analyzer is built.
  TTimeAnalyzer analyzer{[this] { return now; }};
};

using C = TTimeAnalyzer;

TEST_F(TimeAnalyzerTest, APhaseCountsItsPassesAndTime) {
  analyzer.Reset();
  for (int i = 0; i < 3; ++i) {
    analyzer.Enter(45);
    Wait(2'500);
    analyzer.Leave(45);
    Wait(500);
  }
  analyzer.ShowResult();
  EXPECT_EQ(Value(45, C::kSlotColumn), 45);
  EXPECT_EQ(Value(45, C::kPassesColumn), 3);
  // Milliseconds are ticks: 1000 → 3500 → 4000 → 6500 → 7000 → 9500 µs read as 1, 3, 4, 6, 7, 9.
  EXPECT_EQ(Value(45, C::kTotalColumn), 2 + 2 + 2);
  EXPECT_EQ(Value(45, C::kMicrosColumn), 7'500);
  EXPECT_EQ(Value(45, C::kAverageColumn), 2);
  // Slot 0 runs from Reset to ShowResult: 9000 µs is 9 ticks, so the phase's 6 ticks are 66.7
  // percent.
  EXPECT_EQ(Value(0, C::kTotalColumn), 9);
  EXPECT_DOUBLE_EQ(Value(45, C::kPercentColumn), 6 * 100.0 / 9);
  EXPECT_EQ(Value(0, C::kPercentColumn), 100);
}

// Nested Enters only raise a depth: the pass ends at the outermost Leave, so 3000 + 4000 + 5000 µs
// make one pass of 12 ticks.
TEST_F(TimeAnalyzerTest, ASlotEnteredTwiceCountsOnceFromTheFirstEnterToTheLastLeave) {
  analyzer.Reset();
  analyzer.Enter(10);
  Wait(3'000);
  analyzer.Enter(10);
  Wait(4'000);
  analyzer.Leave(10);
  EXPECT_EQ(Value(10, C::kPassesColumn), 0);  // still open
  Wait(5'000);
  analyzer.Leave(10);
  EXPECT_EQ(Value(10, C::kPassesColumn), 1);
  EXPECT_EQ(Value(10, C::kTotalColumn), 12);
  EXPECT_EQ(Value(10, C::kMicrosColumn), 12'000);
}

// Slot 0 with a total of 0 ticks shows 0 percent; one full tick shows 100.
TEST_F(TimeAnalyzerTest, OnlySlotZeroWithoutPhasesIsAHundredPercentFromOneMillisecond) {
  analyzer.Reset();
  Wait(999);
  analyzer.ShowResult();
  EXPECT_EQ(Value(0, C::kPassesColumn), 1);
  EXPECT_EQ(Value(0, C::kTotalColumn), 0);
  EXPECT_EQ(Value(0, C::kPercentColumn), 0);  // below 1 ms
  EXPECT_EQ(Value(0, C::kMicrosColumn), 999);

  analyzer.Reset();
  Wait(1'000);
  analyzer.ShowResult();
  EXPECT_EQ(Value(0, C::kPercentColumn), 100);
  for (int slot = 1; slot < C::kSlots; ++slot) EXPECT_EQ(Value(slot, C::kPassesColumn), 0);
}

TEST_F(TimeAnalyzerTest, SlotsWithoutPassesAndOutsideTheTableAreZero) {
  analyzer.Reset();
  analyzer.Enter(300);
  analyzer.Leave(300);
  analyzer.Enter(-1);
  analyzer.Leave(-1);
  for (int column = 0; column < C::kColumns; ++column) {
    EXPECT_EQ(Value(-1, column), 0);
    EXPECT_EQ(Value(256, column), 0);
    EXPECT_EQ(Value(7, column), 0);  // never entered, even the slot number column
  }
  EXPECT_EQ(Value(0, 99), 0);
}

TEST_F(TimeAnalyzerTest, AResetWhilePhasesAreOpenLeavesNoSlotBroken) {
  // The debugger's Start button can come during a stop, inside the frame loop's open phases.
  analyzer.Enter(45);
  // Reset clears the depth of the open slot 45, so its later Leave closes nothing counted and the
  // next bracket starts clean.
  analyzer.Reset();
  analyzer.Leave(45);  // the bracket opened before the reset closes without counting
  EXPECT_EQ(analyzer.Depth(45), 0);
  EXPECT_EQ(Value(45, C::kPassesColumn), 0);
  analyzer.Enter(45);
  Wait(2'000);
  analyzer.Leave(45);
  EXPECT_EQ(Value(45, C::kPassesColumn), 1);
  EXPECT_EQ(Value(45, C::kTotalColumn), 2);
  // Showing the result twice closes slot 0 once.
  analyzer.ShowResult();
  analyzer.ShowResult();
  EXPECT_EQ(Value(0, C::kPassesColumn), 1);
  EXPECT_EQ(analyzer.Depth(0), 0);
}

TEST_F(TimeAnalyzerTest, TheMillisecondTickWrapsAsA32BitCounter) {
  // The clock gives tick 2^32 - 2 here and, 3000 µs later, tick 1 after the wrap; the difference
  // taken modulo 2^32 is 3.
  now = (int64_t{1} << 32) * 1000 - 1'500;  // 1.5 ms before the tick wraps to 0
  analyzer.Enter(47);
  Wait(3'000);
  analyzer.Leave(47);
  EXPECT_EQ(Value(47, C::kTotalColumn), 3);
  EXPECT_EQ(Value(47, C::kMicrosColumn), 3'000);
}

TEST_F(TimeAnalyzerTest, SectionsBracketTheirScopeAndMoveFromPhaseToPhase) {
  analyzer.Reset();
  {
    // A section enters its slot, Next leaves it and enters the next, and the destructor leaves
    // whichever is open, so 48 and 49 each get only their own wait.
    TTimeSection phase(analyzer, 50);
    Wait(1'000);
    phase.Next(48);
    Wait(2'000);
    phase.Next(49);
    Wait(3'000);
  }
  TTimeSection early(analyzer, 72);
  // End closes the section's slot at most once, so the second call adds no pass to 72.
  early.End();
  early.End();
  TTimeSection nothing(nullptr, 60);  // no analyzer: nothing measured, nothing fails
  EXPECT_EQ(Value(50, C::kMicrosColumn), 1'000);
  EXPECT_EQ(Value(48, C::kMicrosColumn), 2'000);
  EXPECT_EQ(Value(49, C::kMicrosColumn), 3'000);
  EXPECT_EQ(Value(72, C::kPassesColumn), 1);
  EXPECT_EQ(analyzer.Depth(49), 0);
}

TEST_F(TimeAnalyzerTest, TheFourOrders) {
  analyzer.Reset();
  // slot: passes, milliseconds per pass
  struct Phase {
    int slot, passes, ms;
  };
  // Slot 0 totals 9 + 6 + 6 + 6 = 27 ms in one pass, so it leads by total and by average and ties
  // with 10 at the tail by passes.
  for (const Phase& p : {Phase{10, 1, 9}, Phase{45, 6, 1}, Phase{46, 2, 3}, Phase{70, 3, 2}}) {
    for (int i = 0; i < p.passes; ++i) {
      analyzer.Enter(p.slot);
      Wait(p.ms * 1000);
      analyzer.Leave(p.slot);
    }
  }
  analyzer.ShowResult();
  auto shown = [this] {
    std::vector<int> slots;
    for (int slot : analyzer.Order())
      if (Value(slot, C::kPassesColumn) > 0) slots.push_back(slot);
    return slots;
  };
  // Totals: 10 → 9, 45 → 6, 46 → 6, 70 → 6 ms; 0 → 27 ms.
  // Equal keys may end in any order: those are compared as sets.
  auto set = [](std::vector<int> slots) {
    std::sort(slots.begin(), slots.end());
    return slots;
  };
  analyzer.SortBy(C::TOrder::Total);
  std::vector<int> byTotal = shown();
  ASSERT_EQ(byTotal.size(), 5u);
  EXPECT_EQ(byTotal[0], 0);
  EXPECT_EQ(byTotal[1], 10);
  EXPECT_EQ(set({byTotal.begin() + 2, byTotal.end()}), (std::vector<int>{45, 46, 70}));
  // Averages: 0 → 27, 10 → 9, 46 → 3, 70 → 2, 45 → 1 ms.
  analyzer.SortBy(C::TOrder::Average);
  EXPECT_EQ(shown(), (std::vector<int>{0, 10, 46, 70, 45}));
  // Passes: 45 → 6, 70 → 3, 46 → 2, 0 and 10 → 1.
  analyzer.SortBy(C::TOrder::Passes);
  std::vector<int> byPasses = shown();
  ASSERT_EQ(byPasses.size(), 5u);
  EXPECT_EQ(std::vector<int>(byPasses.begin(), byPasses.begin() + 3),
            (std::vector<int>{45, 70, 46}));
  EXPECT_EQ(set({byPasses.begin() + 3, byPasses.end()}), (std::vector<int>{0, 10}));
  analyzer.SortBy(C::TOrder::Number);
  EXPECT_EQ(shown(), (std::vector<int>{0, 10, 45, 46, 70}));
  for (int i = 0; i < C::kSlots; ++i) EXPECT_EQ(analyzer.Order()[i], i);
}

// SortSlotsDescending sorts the inclusive range 0..size-1 of order by key, highest first; spread 1
// makes all keys equal, and the fixed seed keeps the cases repeatable.
TEST(SortSlotsDescending, SortsEveryArrangementOfKeysWithTies) {
  std::mt19937 random(7);
  for (int size : {1, 2, 3, 5, 16, 256}) {
    for (int spread : {1, 2, 3, 50}) {
      for (int round = 0; round < 20; ++round) {
        std::vector<double> keys(size);
        for (double& k : keys) k = static_cast<double>(random() % spread);
        std::vector<int> order(size);
        std::iota(order.begin(), order.end(), 0);
        SortSlotsDescending(order.data(), 0, size - 1, [&keys](int i) { return keys[i]; });
        std::vector<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        for (int i = 0; i < size; ++i) ASSERT_EQ(sorted[i], i) << "not a permutation";
        for (int i = 1; i < size; ++i)
          ASSERT_GE(keys[order[i - 1]], keys[order[i]]) << size << " keys, spread " << spread;
      }
    }
  }
}

// With all keys equal, no element moves.
TEST(SortSlotsDescending, EqualKeysAreLeftAsTheyStand) {
  std::vector<int> order = {4, 2, 0, 3, 1};
  SortSlotsDescending(order.data(), 0, 4, [](int) { return 5.0; });
  EXPECT_EQ(order, (std::vector<int>{4, 2, 0, 3, 1}));
}

}  // namespace
}  // namespace kelvo
