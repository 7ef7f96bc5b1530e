/*
 * Drives a frame loop through a recording host and a simulated clock, checking which host calls
 * each pass makes and how the frame base, counters, step trail and caption change. Each pass first
 * moves the clock a set number of milliseconds past the loop's frame base, so the test fixes how
 * many 17 ms steps are due. The fixture turns the run switch on, so steps run unless a test turns
 * it off. Event lists are cleared before each pass, so each expectation covers that pass alone.
 */
#include "vm/FrameLoop.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/Errors.h"
#include "platform/ShiftJis.h"

namespace kelvo {
namespace {

// Records what the loop asks of the system, as a list of short event names.
class RecordingHost : public TFrameHost {
 public:
  bool HasRootProcess() override { return hasRoot; }
  // The recorded name carries the doDraw value in force when the root process runs, so "run0" is a
  // step that does not draw and "run1" the one that does; the hook fires after recording.
  void RunRootProcess(int32_t budget) override {
    events.push_back("run" + std::to_string(doDraw));
    EXPECT_EQ(budget, 123456);
    if (throwInRun) throwInRun();
  }
  void FreeRootProcess() override {
    events.push_back("free");
    hasRoot = false;
  }
  bool DebugStopped() override { return debugStopped; }
  bool Preempted() override { return preempted; }
  void ClearPreempted() override { preempted = false; }
  void SetDoDraw(int32_t value) override { doDraw = value; }
  void ClearSprites() override { events.push_back("clear"); }
  void PumpSequencer() override { events.push_back("pump"); }
  void StopAllEffects() override { events.push_back("stopfx"); }
  bool IsActiveApplication() override { return active; }
  bool SkipDraw() override { return skipDraw; }
  void SetSkipDraw() override { skipDraw = true; }
  void DrawAll() override { events.push_back("draw"); }
  void CarryOutPageChange() override { events.push_back("page"); }
  void ShowLoaderWindow() override { events.push_back("loader"); }
  // Errors shown in a box are reports; the others only log lines.
  void ReportError(const std::string& text, bool dialog) override {
    (dialog ? reports : logs).push_back(text);
  }
  // Fixed counts that the caption reports as GC, stk and list.
  int64_t HeldBlocks() override { return 12; }
  int64_t LiveStacks() override { return 3; }
  int64_t ListCells() override { return 40; }
  void CollectGarbageIfDue() override { events.push_back("gc"); }

  // Flags the tests flip to steer the loop; doDraw starts at -1 until the loop sets it.
  bool hasRoot = true, debugStopped = false, preempted = false, active = true, skipDraw = false;
  int32_t doDraw = -1;
  // Called inside RunRootProcess to throw, raise preemption or start a nested pass.
  std::function<void()> throwInRun;
  std::vector<std::string> events, logs, reports;
};

class FrameLoopTest : public ::testing::Test {
 protected:
  FrameLoopTest() : loop(host, clock) { loop.runSwitch = true; }
  // A pass `ms` milliseconds after the current frame base.
  bool PassAfter(double ms) {
    // Moves the clock by the difference, so it reads exactly frameBase plus ms whatever earlier
    // passes left on it.
    clock.Advance(loop.frameBase + ms - clock.NowMs());
    host.events.clear();
    return loop.Main();
  }
  RecordingHost host;
  TSimulatedClock clock;
  TFrameLoop loop;
};

TEST_F(FrameLoopTest, StepsDueAreRunAndOnlyTheLastDraws) {
  struct Case {
    double ms;
    std::vector<std::string> events;
    double baseAdvance;
  };
  // At 40 ms two steps are due and the base advances 2 × 17 = 34; at 500 ms from the new base 29
  // steps are due (29 × 17 = 493), yet only seven run while the base still moves past all 29.
  const Case cases[] = {
      {10, {"pump", "page", "gc"}, 0},
      {40, {"run0", "clear", "run1", "pump", "draw", "page", "gc"}, 34},
      {500,
       {"run0", "run0", "run0", "run0", "run0", "run0", "clear", "run1", "pump", "draw", "page",
        "gc"},
       493},
  };
  for (const auto& c : cases) {
    double base = loop.frameBase;
    EXPECT_FALSE(PassAfter(c.ms));
    EXPECT_EQ(host.events, c.events) << c.ms;
    EXPECT_DOUBLE_EQ(loop.frameBase - base, c.baseAdvance) << c.ms;
  }
  // Nine is the two steps of the second case plus the seven run in the third; only the two passes
  // that ran a step present a frame.
  EXPECT_EQ(loop.stepsRun, 9);
  EXPECT_EQ(loop.framesPresented, 2);
  EXPECT_EQ(loop.StepTrail(), "02M0000000");  // 29 steps: code 48 + 29 is 'M'
  EXPECT_EQ(loop.caption, "0:02M0000000// GC=12 stk=3list =40");
}

TEST_F(FrameLoopTest, TrailWrapsAfterTenPasses) {
  for (int i = 0; i < 10; ++i) PassAfter(17);
  PassAfter(12 * 17);
  // The eleventh pass overwrites the first slot, while the other nine keep one step each.
  EXPECT_EQ(loop.StepTrail(), "<111111111");  // 12 steps: code 48 + 12 = 60
}

TEST_F(FrameLoopTest, IdleLoopOnlyMovesTheBaseSoMissedStepsAreNotRun) {
  loop.runSwitch = false;
  // With the switch off the pass only moves the base, so the next pass 20 ms later runs one step.
  EXPECT_TRUE(PassAfter(1000));
  EXPECT_EQ(host.events, (std::vector<std::string>{"page", "gc"}));
  loop.runSwitch = true;
  EXPECT_FALSE(PassAfter(20));
  EXPECT_EQ(host.events, (std::vector<std::string>{"clear", "run1", "pump", "draw", "page", "gc"}));
  host.debugStopped = true;
  // A pass while the debugger is stopped, or with no root process, also returns true and runs
  // nothing, so stepsRun stays at one.
  EXPECT_TRUE(PassAfter(100));
  host.debugStopped = false;
  host.hasRoot = false;
  EXPECT_TRUE(PassAfter(100));
  EXPECT_EQ(loop.stepsRun, 1);
}

// The collector's safe point is the end of an outer pass, after the page change: a pass
// started from inside a step (a handler running a frame at once) leaves it out.
TEST_F(FrameLoopTest, TheCollectorMayRunOnlyAtTheEndOfAnOuterPass) {
  host.throwInRun = [this] {
    host.events.push_back("nested:");
    loop.Main();
  };
  PassAfter(17);
  // The nested pass runs no step and records only the page change; gc comes once, from the outer
  // pass.
  EXPECT_EQ(host.events, (std::vector<std::string>{"clear", "run1", "nested:", "page", "pump",
                                                   "draw", "page", "gc"}));
}

TEST_F(FrameLoopTest, BackgroundSleepAndPreemptionLabel) {
  host.active = false;
  double before = clock.NowMs();
  PassAfter(17);
  // An inactive application makes the pass sleep 100 ms on the simulated clock beyond the 17 ms
  // move.
  EXPECT_DOUBLE_EQ(clock.NowMs() - before, 17 + 100);
  host.throwInRun = [&] { host.preempted = true; };
  PassAfter(17);
  // Preemption raised during the run shows in the label; the next clean pass reads not Preempted.
  EXPECT_EQ(loop.preemptionLabel, "Preempted");
  host.throwInRun = nullptr;
  PassAfter(17);
  EXPECT_EQ(loop.preemptionLabel, "not Preempted");
}

TEST_F(FrameLoopTest, EscapedErrorsFailTheLoop) {
  host.throwInRun = [] { throw EInvalidOperation("surface lost"); };
  EXPECT_FALSE(PassAfter(17));
  EXPECT_TRUE(loop.loopFailed);
  EXPECT_TRUE(host.skipDraw);
  // EInvalidOperation is logged, not boxed, and sets skip-draw; the pass returns false, shows the
  // loader instead of drawing, and does not pump the sequencer.
  EXPECT_EQ(host.logs, std::vector<std::string>{SJ("実行時エラー:") + "surface lost"});
  EXPECT_EQ(host.events, (std::vector<std::string>{"clear", "run1", "loader", "page", "gc"}));

  host.skipDraw = false;
  host.throwInRun = [] { throw std::runtime_error("boom"); };
  PassAfter(17);
  // Any other exception is reported in a box and leaves skip-draw unset.
  EXPECT_EQ(host.reports, std::vector<std::string>{SJ("実行時エラー:") + "boom"});
  EXPECT_FALSE(host.skipDraw);

  // Once failed, the loop no longer pumps the sequencer.
  host.throwInRun = nullptr;
  PassAfter(17);
  EXPECT_EQ(host.events, (std::vector<std::string>{"clear", "run1", "draw", "page", "gc"}));
}

TEST_F(FrameLoopTest, DrawStepAndStopGame) {
  loop.RunDrawStep();
  // A draw step runs with doDraw at -1 and draws without pumping the sequencer or changing the
  // page.
  EXPECT_EQ(host.events, (std::vector<std::string>{"clear", "run-1", "draw"}));
  EXPECT_TRUE(loop.drawStep);
  host.events.clear();
  loop.StopGame();
  // Stopping clears sprites, frees the root process and stops all effects, so a later draw step
  // does nothing.
  EXPECT_EQ(host.events, (std::vector<std::string>{"clear", "free", "stopfx"}));
  host.events.clear();
  loop.RunDrawStep();  // no root process any more
  EXPECT_TRUE(host.events.empty());
}

TEST_F(FrameLoopTest, WaitingForTheNextStepSleepsInsteadOfSpinning) {
  PassAfter(17);
  clock.Advance(5);
  loop.WaitForNextStep();
  // Five ms into the step, the wait moves the clock to the next step time instead of polling, and
  // the following pass runs exactly one step.
  EXPECT_DOUBLE_EQ(clock.NowMs(), loop.frameBase + 17);
  host.events.clear();
  loop.Main();
  EXPECT_EQ(host.events, (std::vector<std::string>{"clear", "run1", "pump", "draw", "page", "gc"}));
}

}  // namespace
}  // namespace kelvo
