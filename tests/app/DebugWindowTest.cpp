// The debugger window and the analyzer's result window over the main window: opened by their
// keys and buttons, a debugger stop that shows the window and holds the game while its buttons
// are clicked in the picture, and the result table in its orders.
#include "app/DebugWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/MainWindowFixture.h"
#include "app/StraightLineGame.h"
#include "app/TimeAnaResultWindow.h"
#include "code/CodeBlock.h"
#include "code/Instructions.h"
#include "resources/ClassResource.h"
#include "vm/Conversions.h"
#include "vm/Rtti.h"

namespace kelvo::testing {
namespace {

constexpr int kControl = 0x11, kF3 = 0x72, kF10 = 0x79;

class DebugWindowTest : public MainWindowFixture {
 protected:
  TFormDebug& Form() { return main->DebugWindow(); }
  TDebugger& Debugger() { return main->DebugWindow().Debugger(); }
  void Open(const std::string& utf8) {
    targetFile = dir.Write("Target.kelvo", Utf8ToSjis(utf8));
    ASSERT_TRUE(player->OpenClassPage(targetFile, false)) << Boxes();
    target = ClassOf(system->Tree.Lookup("usr.classes.Target"));
    ASSERT_NE(target, nullptr);
    player->Loop.runSwitch = true;
  }
  // The offset of the held process's next instruction in its code block.
  int32_t Here() {
    const TProcess* p = Debugger().Held();
    return static_cast<int32_t>(p->IP - p->Frame->Code->Code.data());
  }
  std::string Member(const std::string& name) {
    const int32_t slot = target->MemberNames.Find(system->Vm.Symbols().Lookup(name));
    for (TInstance* inst : target->Instances)
      if (inst->RefCount > 0 && slot >= 0)
        return ValToText(system->Vm, TRTTI::MemberAt(*inst, slot));
    return "(none)";
  }
  uint32_t OpcodeHere() {
    const TProcess* p = Debugger().Held();
    return ReadCodeWord(p->Frame->Code->Code.data(), Here());
  }
  // During a stop the main window's loop runs the window's script: a click there is made of
  // the events alone, and the loop carries out what it chose.
  static void ClickEvents(TWindowEvents& events, TRect r) {
    const int32_t x = (r.Left + r.Right) / 2, y = (r.Top + r.Bottom) / 2;
    events.MouseMoved(x, y, false, false);
    events.MousePressed(x, y, true, false, false);
    events.MouseReleased(x, y, false);
  }
  void AtStop(std::function<void(TWindowEvents&)> step) {
    window.script.push_back(std::move(step));
  }

  TRTTI* target = nullptr;
  std::string targetFile;  // a system path
};

TEST_F(DebugWindowTest, CtrlF10ShowsItExceptWhileBootingAndF3IsItsRunSwitch) {
  system->Boot.Booting = true;
  Chord(kControl, kF10);
  EXPECT_FALSE(Form().IsOpen());
  system->Boot.Booting = false;
  Chord(kControl, kF10);
  ASSERT_TRUE(Form().IsOpen());
  main->Present();
  // Every button of the window is drawn, with its caption.
  for (const TFormDebug::TButton& b : TFormDebug::Buttons()) {
    const TRect r = Form().ButtonRect(b.Caption);
    EXPECT_GT(r.Right - r.Left, 20) << b.Caption;
    EXPECT_TRUE(AnyInk(r)) << b.Caption;
  }
  // The resource names are read when it opens.
  EXPECT_NE(std::find(Debugger().LFiles.begin(), Debugger().LFiles.end(), "<root>"),
            Debugger().LFiles.end());

  Open(kStraightLine);
  Key(kF3);
  EXPECT_FALSE(Debugger().CheckExec());
  EXPECT_FALSE(player->Loop.runSwitch);
  ClickIn(Form().CheckExecRect());
  EXPECT_TRUE(player->Loop.runSwitch);
  Key(kF3);
  EXPECT_FALSE(player->Loop.runSwitch);
}

TEST_F(DebugWindowTest, AStopShowsTheWindowAndItsButtonsStepRunToAndLetGo) {
  Open(kStraightLine);
  int32_t stoppedAt = -1, stepLength = 0, steppedTo = -1, address = -1, reached = -1;
  std::string caption;
  AtStop([&](TWindowEvents& events) {
    // The window shows at the stop, captioned "停止中", with the listing and the stack.
    EXPECT_TRUE(Form().IsOpen());
    caption = Form().ShownCaption();
    EXPECT_EQ(Debugger().ListFunc, std::vector<std::string>{"- Main -"});
    ASSERT_FALSE(Debugger().ListStack.empty());
    EXPECT_EQ(Debugger().ListStack.back().rfind("proc.sp = ", 0), 0u);
    // The game waits: a pass of the frame loop meanwhile runs no step.
    const int64_t steps = player->Loop.stepsRun;
    clock.Advance(5 * TFrameLoop::kStepMs);
    player->Pass();
    EXPECT_EQ(player->Loop.stepsRun, steps);
    stoppedAt = Here();
    // The line of the next instruction is selected (and scrolled into view).
    ASSERT_GE(Form().SelectedOpr, 0);
    char line[16];
    std::snprintf(line, sizeof line, "%08X:", stoppedAt);
    EXPECT_EQ(Debugger().ListOpr[Form().SelectedOpr].rfind(line, 0), 0u);
    EXPECT_TRUE(Form().OprLineRects().count(static_cast<size_t>(Form().SelectedOpr)));
    stepLength = static_cast<int32_t>(kInstructions[OpcodeHere()].length);
    ClickEvents(events, Form().ButtonRect("ステップ実行"));
  });
  AtStop([&](TWindowEvents& events) {
    steppedTo = Here();
    // The last listing line in view: its click fills EBreak and Edit1, まで実行 goes there.
    const auto& lines = Form().OprLineRects();
    ASSERT_FALSE(lines.empty());
    const size_t line = lines.rbegin()->first;
    address = std::stoi(Debugger().ListOpr[line].substr(0, 8), nullptr, 16);
    ASSERT_GT(address, Here());
    ClickEvents(events, lines.rbegin()->second);
  });
  AtStop([&](TWindowEvents& events) { ClickEvents(events, Form().ButtonRect("まで実行")); });
  AtStop([&](TWindowEvents& events) {
    reached = Here();
    ClickEvents(events, Form().ButtonRect("実行"));
  });
  Passes(2);
  ASSERT_TRUE(window.script.empty()) << Boxes();
  EXPECT_EQ(caption, "停止中");
  EXPECT_EQ(Debugger().StopCount(), 3);
  ASSERT_GE(stoppedAt, 0);
  EXPECT_GT(stepLength, 0);
  EXPECT_EQ(steppedTo, stoppedAt + stepLength);
  EXPECT_EQ(reached, address);
  char text[16];
  std::snprintf(text, sizeof text, "$%08X", address);
  EXPECT_EQ(Debugger().EBreak, text);
  EXPECT_EQ(Debugger().Edit1.substr(0, 9), std::string(text + 1) + ":");
  // Let go: nothing held, the caption is the frame loop's again, and the game goes on.
  EXPECT_FALSE(Debugger().Holding());
  Passes(2);
  main->Present();
  EXPECT_EQ(Form().ShownCaption(), player->Loop.caption);
  EXPECT_EQ(Debugger().StopCount(), 3);
  EXPECT_EQ(Member("e"), "43");
}

TEST_F(DebugWindowTest, AResourceNameChoosesTheLoadersFileAndABadAddressIsTold) {
  Open(kStraightLine);
  Chord(kControl, kF10);
  const std::vector<std::string>& names = Debugger().LFiles;
  const auto it = std::find(names.begin(), names.end(), "usr.classes.Target");
  ASSERT_NE(it, names.end());
  Form().LFilesClick(static_cast<size_t>(it - names.begin()));
  EXPECT_EQ(main->Loader().Caption, targetFile);
  // まで実行 with a text that is no address: the user is told, nothing runs.
  Debugger().EBreak = "$12G4";
  AnswerTheNextBox();
  Form().Button3Click();
  EXPECT_EQ(told,
            "まで実行: 「$12G4」はアドレスではありません ($ と16進数か、10進数で書いてください)");
  EXPECT_EQ(system->Vm.RunState().GlobalBudget, TRunState::kStandardBudget);
}

TEST_F(DebugWindowTest, ClosingTheMainWindowDuringAStopEndsIt) {
  Open(kStraightLine);
  AtStop([](TWindowEvents& events) { events.Closed(); });
  Passes(2);
  EXPECT_TRUE(window.script.empty());
  EXPECT_TRUE(main->IsClosed());
  EXPECT_FALSE(Debugger().Holding());
  EXPECT_FALSE(system->Vm.RunState().DebugStopped);
  EXPECT_NE(Member("c"), "7");  // nothing after the stop ran
}

TEST_F(DebugWindowTest, StartAndStopShowTheResultInEachOrder) {
  Open("extends classes.game.Char;\nwhile (1) suspend();\n");
  Chord(kControl, kF10);
  main->Present();
  ClickIn(Form().ButtonRect("Start"));
  Passes(5);
  ClickIn(Form().ButtonRect("Stop"));
  TFormTimeAnaResult& result = main->TimeAnaResult();
  ASSERT_TRUE(result.IsOpen());
  main->Present();
  // Number order: slot 0 first, then the frame loop's tick (45), its drawing (46), the root
  // process's steps (47), the sprites' phases.
  auto column = [&result](int c) {
    std::vector<double> values;
    for (const auto& row : result.Rows()) values.push_back(std::stod(row.at(c)));
    return values;
  };
  std::vector<double> slots = column(0);
  ASSERT_GE(slots.size(), 4u);
  EXPECT_EQ(slots[0], 0);
  EXPECT_TRUE(std::is_sorted(slots.begin(), slots.end()));
  for (double slot : {45, 46, 47})
    EXPECT_NE(std::find(slots.begin(), slots.end(), slot), slots.end()) << slot;
  EXPECT_EQ(column(1)[std::find(slots.begin(), slots.end(), 47) - slots.begin()], 5);
  // Each order button sorts by its column, descending.
  const std::pair<const char*, int> orders[] = {
      {"合計時間順", 2}, {"平均時間順", 4}, {"通過回数順", 1}};
  for (const auto& [caption, c] : orders) {
    ClickIn(result.ButtonRect(caption));
    const std::vector<double> values = column(c);
    EXPECT_TRUE(std::is_sorted(values.rbegin(), values.rend())) << caption;
    EXPECT_EQ(values.size(), slots.size()) << caption;
  }
  ClickIn(result.ButtonRect("番号順"));
  EXPECT_EQ(column(0), slots);
}

}  // namespace
}  // namespace kelvo::testing
