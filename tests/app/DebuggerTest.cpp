/*
 * Tests the debugger by running one class as the object of a page in a player on a simulated
 * clock. The constructor wires the debugger's WaitForCommand so that each stop runs the next
 * handler queued in atStops and, once the queue is empty, calls RunOn. Each test therefore queues
 * its commands first and then calls Passes to drive frames until the stops happen. OnStop records
 * every stop's kind in kinds. Here and Listing give the held position and a reference listing to
 * compare against what the debugger shows.
 */
#include "app/Debugger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Player.h"
#include "code/CodeListing.h"
#include "code/CompiledInfo.h"
#include "code/Instructions.h"
#include "graphics/Graphics.h"
#include "resources/ClassResource.h"
#include "app/StraightLineGame.h"
#include "support/KernelFixture.h"
#include "vm/MachineListingNames.h"
#include "vm/Rtti.h"

namespace kelvo::testing {
namespace {

using Lines = std::vector<std::string>;

// A class run as the one object of a page, with the debugger installed. Each stop runs the
// next of the test's commands (its stop handlers); without one left, the game runs on.
class DebuggerTest : public KernelFixture {
 protected:
  // The player and the debugger are each built from objects made before them: the debugger takes
  // the player, and the player takes the graphics and the clock.
  DebuggerTest() {
    startProject(NewSystem());
    graphics = TGraphics::Of(*system);
    graphics->Screen.CreateBackBuffer();
    player = std::make_unique<TPlayer>(*system, *graphics, clock);
    debugger = std::make_unique<TDebugger>(*system, *player);
    // Each call uses up one handler. Once none are left, RunOn lets the game go, so stops beyond a
    // test's queued handlers do not hold the frame loop.
    debugger->WaitForCommand = [this] {
      if (next < atStops.size())
        atStops[next++]();
      else
        debugger->RunOn();
    };
    debugger->OnStop = [this](TDebugger::TStopKind kind) { kinds.push_back(kind); };
  }
  // Releases the debugger before the player it was built with, the reverse of construction.
  ~DebuggerTest() override {
    debugger.reset();
    player.reset();
  }

  // The source is written as Shift JIS into the fixture's folder. The ASSERTs return early from
  // Open, so a failed load leaves target null and the test's later checks fail.
  void Open(const std::string& utf8) {
    const std::string file = dir.Write("Target.kelvo", Utf8ToSjis(utf8));
    ASSERT_TRUE(player->OpenClassPage(file, false)) << Boxes();
    target = ClassOf(system->Tree.Lookup("usr.classes.Target"));
    ASSERT_NE(target, nullptr);
  }
  // Each pass advances the clock by exactly one step length before passing the frame loop, so n
  // passes offer the loop n steps' worth of time.
  void Passes(int n) {
    for (int i = 0; i < n; ++i) {
      clock.Advance(TFrameLoop::kStepMs);
      player->Pass();
    }
  }
  // The object of the class, and one of its members.
  TInstance* Object() const {
    // Instances whose count has dropped to zero are skipped. The first live one is the page's
    // object, or null if none is live.
    for (TInstance* inst : target->Instances)
      if (inst->RefCount > 0) return inst;
    return nullptr;
  }
  std::string Member(const std::string& name) {
    const int32_t slot = target->MemberNames.Find(system->Vm.Symbols().Lookup(name));
    // A name that is not a member gives slot < 0. Either that or a missing object yields "(none)",
    // so a comparison fails with readable text.
    if (slot < 0 || !Object()) return "(none)";
    return ValToText(system->Vm, TRTTI::MemberAt(*Object(), slot));
  }
  // Where the held process stands: its code block and the offset of its next instruction.
  struct Place {
    const TCodeBlock* code;
    int32_t offset;
    uint32_t opcode;
  };
  Place Here() const {
    const TProcess* p = debugger->Held();
    const TCodeBlock* code = p->Frame->Code;
    // The offset is the instruction pointer's distance from the start of the code block, read as
    // the address of the next instruction. It is only meaningful while Held() returns a process,
    // that is, during a stop.
    const int32_t offset = static_cast<int32_t>(p->IP - code->Code.data());
    return {code, offset, ReadCodeWord(code->Code.data(), offset)};
  }
  Lines Listing(const TCodeBlock& code) const {
    Lines lines;
    // Lists the code with the VM's names, giving the same lines the debugger puts into ListOpr, so
    // the two can be compared line for line.
    ListCode(code.Code.data(), code.Code.size(), TMachineListingNames(system->Vm), lines);
    return lines;
  }

  TSimulatedClock clock;
  TGraphics* graphics = nullptr;
  std::unique_ptr<TPlayer> player;
  std::unique_ptr<TDebugger> debugger;
  std::vector<std::function<void()>> atStops;
  size_t next = 0;
  std::vector<TDebugger::TStopKind> kinds;
  TRTTI* target = nullptr;
};

TEST_F(DebuggerTest, AStopHoldsTheGameUntilItIsLetGo) {
  Open(kStraightLine);
  bool checked = false;
  atStops.push_back([&] {
    EXPECT_TRUE(debugger->Holding());
    EXPECT_EQ(debugger->Held()->Frame->Code, target->MainCode.get());
    EXPECT_TRUE(system->Vm.RunState().DebugStopped);
    EXPECT_EQ(SjisToUtf8(debugger->Caption()), "停止中");
    EXPECT_EQ(debugger->ListFunc, Lines{"- Main -"});
    EXPECT_EQ(debugger->ListOpr, Listing(*target->MainCode));
    EXPECT_EQ(debugger->ListStack, debugger->HeldStack());
    // The game waits: a pass of the frame loop meanwhile runs no step.
    const int64_t steps = player->Loop.stepsRun;
    clock.Advance(5 * TFrameLoop::kStepMs);
    player->Pass();
    EXPECT_EQ(player->Loop.stepsRun, steps);
    // Two passes ran before the stop, and c is still null because the stop comes before it is
    // assigned.
    EXPECT_EQ(Member("steps"), "2");
    EXPECT_EQ(Member("c"), "null");
    checked = true;
    debugger->RunOn();
  });
  Passes(2);
  ASSERT_TRUE(checked) << Boxes();
  EXPECT_EQ(debugger->StopCount(), 1);
  EXPECT_FALSE(debugger->Holding());
  EXPECT_FALSE(system->Vm.RunState().DebugStopped);
  EXPECT_EQ(debugger->Caption(), player->Loop.caption);
  EXPECT_EQ(Member("e"), "null");  // breakExec() ends the slice; the object goes on next step
  Passes(3);
  EXPECT_EQ(debugger->StopCount(), 1);
  EXPECT_EQ(Member("e"), "43");
  EXPECT_EQ(Member("steps"), "4");
}

// Thirty handlers are queued, each recording the place and then calling Step, so the test sees
// thirty consecutive stops.
TEST_F(DebuggerTest, AStepExecutesOneInstructionAndMovesByItsLength) {
  Open(kStraightLine);
  std::vector<Place> places;
  for (int i = 0; i < 30; ++i)
    atStops.push_back([&] {
      places.push_back(Here());
      debugger->Step();
    });
  Passes(2);
  ASSERT_EQ(places.size(), 30u) << Boxes();
  // From the stop after breakExec() to the suspend() call: no jumps, no calls, each step one
  // instruction, the fused forms of the machine included.
  size_t suspendAt = 1;
  while (suspendAt < places.size() && places[suspendAt].opcode != Op_NativeCall) ++suspendAt;
  ASSERT_LT(suspendAt, places.size());
  EXPECT_GE(suspendAt, 20u);  // three statements of arithmetic on members
  // Index 0 is the breakExec stop itself. From there up to the suspend call, each step must
  // advance the offset by exactly the length the instruction table gives for the opcode just run.
  for (size_t i = 1; i <= suspendAt; ++i) {
    const Place& before = places[i - 1];
    const Place& after = places[i];
    ASSERT_EQ(after.code, target->MainCode.get()) << i;
    EXPECT_EQ(after.offset,
              before.offset + static_cast<int32_t>(kInstructions[before.opcode].length))
        << "step " << i << " from " << OpcodeName(before.opcode);
  }
  EXPECT_EQ(Member("e"), "43");  // (7 − 1)² + 7, computed one instruction at a time
  // Only the first stop, made by breakExec, reports Stopped; every stop a Step produced reports
  // Stepped.
  for (size_t i = 1; i < kinds.size(); ++i) EXPECT_EQ(kinds[i], TDebugger::TStopKind::Stepped);
  EXPECT_EQ(kinds[0], TDebugger::TStopKind::Stopped);
}

TEST_F(DebuggerTest, RunningToAnAddressStopsThere) {
  Open(kStraightLine);
  std::string address;
  Place reached{};
  atStops.push_back([&] {
    for (const std::string& line : debugger->ListOpr)
      if (line.find("NativeCall 0,suspend") != std::string::npos) address = line.substr(0, 8);
    debugger->EBreak = "$" + address;
    ASSERT_TRUE(debugger->RunTo());
  });
  atStops.push_back([&] {
    reached = Here();
    debugger->RunOn();
  });
  Passes(2);
  ASSERT_FALSE(address.empty());
  EXPECT_EQ(debugger->StopCount(), 2);
  EXPECT_EQ(reached.code, target->MainCode.get());
  // The listing's hex is parsed with base 16, for example "0000001C" gives 28, to match the byte
  // offset that Here computes.
  EXPECT_EQ(reached.offset, std::stoi(address, nullptr, 16));
  EXPECT_EQ(reached.opcode, Op_NativeCall);
  ASSERT_EQ(kinds.size(), 2u);
  // A stop reached through RunTo is reported as Stepped, not Stopped.
  EXPECT_EQ(kinds[1], TDebugger::TStopKind::Stepped);
}

TEST_F(DebuggerTest, AStepOutOfAProcessStopsInTheOneThatRanItAfterItsCall) {
  Open(kStraightLine);
  std::vector<const TProcess*> held;
  std::vector<Place> places;
  const TProcess* runner = nullptr;  // the process whose native runs the object's
  for (int i = 0; i < 40; ++i)
    atStops.push_back([&] {
      // RunOuter of the first held process is the process whose native runs the object, and it is
      // captured once.
      if (!runner) runner = debugger->Held()->RunOuter;
      held.push_back(debugger->Held());
      places.push_back(Here());
      debugger->Step();
    });
  Passes(2);
  ASSERT_NE(runner, nullptr);
  size_t out = 1;
  while (out < held.size() && held[out] == held[0]) ++out;
  ASSERT_LT(out, held.size()) << "the steps never left the object's process";
  // The object's process suspended itself; the process whose native ran it stops right after
  // that native call, with no instruction of its own in between.
  EXPECT_EQ(held[out], runner);
  const Place& after = places[out];
  ASSERT_GE(after.offset, 12);
  // The test takes the native call to be 12 bytes long, so the runner's stop must lie right after
  // a NativeCall that starts 12 bytes earlier.
  EXPECT_EQ(ReadCodeWord(after.code->Code.data(), after.offset - 12), uint32_t{Op_NativeCall});
  char call[16];
  // Formats the call's offset as 8 uppercase hex digits, the address prefix the listing uses.
  std::snprintf(call, sizeof call, "%08X", after.offset - 12);
  const Lines listing = Listing(*after.code);
  EXPECT_NE(
      std::find(listing.begin(), listing.end(), call + std::string(":NativeCall 1,native_exec")),
      listing.end());
}

TEST_F(DebuggerTest, TheStackDumpEndsWithTheStackPointer) {
  Open(R"(extends classes.game.Char;
function f(x, y) { breakExec(); return x + y; }
r = f(3, 4);
while (1) suspend();
)");
  Lines stack;
  int64_t sp = -1;
  atStops.push_back([&] {
    stack = debugger->ListStack;
    // The stack pointer is measured in cells from the stack base, the same figure the dump's last
    // line prints after "proc.sp = ".
    sp = debugger->Held()->SP - debugger->Held()->StackBase();
  });
  Passes(1);
  ASSERT_GE(stack.size(), 2u) << Boxes();
  // The outermost frame's this appears just above the "proc.sp" line. Its text is taken from the
  // dump itself so the expected lines need not know the object's handle.
  const std::string object = stack[stack.size() - 2];  // the outermost this
  // f's frame: the native call's result cell (breakExec leaves its receiver), the arguments
  // from the last up and this; then the main code's frame: the pointer r = is stored through.
  EXPECT_EQ(stack, (Lines{"stacks", object, "args/this 2", "4", "3", object, "stacks", "[null]",
                          "args/this 0", object, "-----------", object,
                          "proc.sp = " + std::to_string(sp)}));
  EXPECT_EQ(object.rfind("Target@", 0), 0u) << object;
}

TEST_F(DebuggerTest, TheCodeDumpOfAClassAndOfAMethod) {
  Open(R"(extends classes.game.Char;
function twice(n) { return n * 2; }
x = twice(4);
while (1) suspend();
)");
  Passes(1);
  auto* main = dynamic_cast<const TCompiledInfo*>(target->MainCode.get());
  ASSERT_NE(main, nullptr);
  Lines info;
  // Dump fills the reference object lines that DisplayCode should copy into ListObj for the
  // class's main code.
  main->Dump(info);

  debugger->EClass = "usr.classes.Target";
  ASSERT_TRUE(debugger->DisplayCode());
  EXPECT_EQ(debugger->ListOpr, Listing(*main));
  EXPECT_EQ(debugger->ListObj, info);
  std::string suspendAt;
  for (const std::string& line : debugger->ListOpr)
    if (line.find("NativeCall 0,suspend") != std::string::npos)
      suspendAt = std::to_string(std::stoi(line.substr(0, 8), nullptr, 16));
  EXPECT_NE(
      std::find(info.begin(), info.end(), "op=Op_NativeCall ,addr=" + suspendAt + " ,info=suspend"),
      info.end());

  debugger->EClass = "Target";  // the short name finds it too
  debugger->EFunc = "twice";
  ASSERT_TRUE(debugger->DisplayCode());
  EXPECT_EQ(debugger->ListOpr,
            (Lines{"00000000:ArgValPtr_Deref 0", "0000000C:Push 2", "00000018:Mul", "0000001C:Ret",
                   "00000020:PushThis", "00000024:Ret"}));
  // Of twice's instructions, only the Push of the constant 2 at offset 12 has an entry in ListObj.
  EXPECT_EQ(debugger->ListObj, Lines{"op=Op_Push ,addr=12 ,info="});

  debugger->EFunc = "suspend";  // a native: the class's main code
  ASSERT_TRUE(debugger->DisplayCode());
  EXPECT_EQ(debugger->ListOpr, Listing(*main));

  debugger->EClass = "NoSuchClass";
  // An unknown class makes DisplayCode return false and leaves the previous listing in place.
  EXPECT_FALSE(debugger->DisplayCode());
  EXPECT_EQ(debugger->ListOpr, Listing(*main));  // nothing changed
}

TEST_F(DebuggerTest, TheLeakCheckListsAMiscountedObject) {
  Open("extends classes.game.Char;\nwhile (1) suspend();\n");
  Passes(2);
  int shown = 0;
  debugger->OnShow = [&] { ++shown; };
  ASSERT_TRUE(debugger->CollectGarbage());
  EXPECT_EQ(debugger->ListObj, Lines{}) << "a correctly counted heap lists nothing";
  EXPECT_EQ(shown, 0);

  TInstance* object = Object();
  ASSERT_NE(object, nullptr);
  // Makes the stored count one more than the references that actually exist, so the check has a
  // miscounted object to report.
  ++object->RefCount;  // one count too many
  ASSERT_TRUE(debugger->CollectGarbage());
  --object->RefCount;
  // The count is restored before the expected text is built. f is one above the restored count,
  // the stored count during the check, and r is the restored count itself.
  const std::string f = std::to_string(object->RefCount + 1);
  const std::string r = std::to_string(object->RefCount);
  EXPECT_EQ(debugger->ListObj, Lines{"Target@" + std::to_string(target->HostHandle()) + ":r=" + r +
                                     ",f=" + f + "," + std::to_string(object->Handle)});
  EXPECT_EQ(shown, 1);
}

TEST_F(DebuggerTest, TheLeakCheckDuringAStopRunsItsHooksWithoutStoppingAgain) {
  Open(kStraightLine);
  const TProcess* before = nullptr;
  const TProcess* after = nullptr;
  atStops.push_back([&] {
    before = debugger->Held();
    EXPECT_TRUE(debugger->CollectGarbage());
    after = debugger->Held();
    // During a stop the global budget is 0. The check runs with the game held, the same process
    // stays held, and no second stop is counted.
    EXPECT_EQ(system->Vm.RunState().GlobalBudget, 0);
    debugger->RunOn();
  });
  Passes(2);
  EXPECT_EQ(debugger->StopCount(), 1);
  EXPECT_EQ(before, after);
  EXPECT_EQ(debugger->ListObj, Lines{});
}

TEST_F(DebuggerTest, StopBetweenFramesHoldsTheRootProcessAtItsFirstInstruction) {
  Open("extends classes.game.Char;\nwhile (1) suspend();\n");
  Passes(2);
  std::string held;
  atStops.push_back([&] {
    held = debugger->Held()->Frame->Code == target->MainCode.get() ? "object" : "other";
    EXPECT_EQ(debugger->NextInstructionLine().substr(0, 8).size(), 8u);
    debugger->RunOn();
  });
  // StopExecution is called between frames, so the stop falls on the next pass, at the first
  // process to run.
  debugger->StopExecution();
  Passes(1);
  EXPECT_EQ(debugger->StopCount(), 1);
  EXPECT_EQ(held, "other");  // the root process runs first
}

TEST_F(DebuggerTest, QuittingDuringAStopEndsTheGamesProcesses) {
  Open(kStraightLine);
  atStops.push_back([&] { debugger->RequestQuit(); });
  Passes(2);
  EXPECT_FALSE(debugger->Holding());
  EXPECT_EQ(Member("c"), "null");  // nothing after the stop ran
  Passes(3);
  // After RequestQuit, three more passes leave steps at 2: no process of the game ran again.
  EXPECT_EQ(Member("steps"), "2");
  EXPECT_EQ(debugger->StopCount(), 1);
}

TEST_F(DebuggerTest, ListingClicksMarkupTestAndAddresses) {
  debugger->ListOpr = {"00000000:PushThis", "0000000C:Push 1", "0000001C:Add"};
  // A click on a listing line puts "$" and that line's 8-digit address into EBreak, and the whole
  // line into Edit1.
  debugger->ListOprClick(2);
  EXPECT_EQ(debugger->EBreak, "$0000001C");
  EXPECT_EQ(debugger->Edit1, "0000001C:Add");
  debugger->ListOprClick(7);  // no such line: nothing changes
  EXPECT_EQ(debugger->EBreak, "$0000001C");

  debugger->MarkupTest();
  EXPECT_EQ(debugger->ListOpr, (Lines{"<resourcelist name=\"test\">",
                                      " <resourcelist name=\"pages\"/></resourcelist>"}));
  debugger->ClearListing();
  EXPECT_TRUE(debugger->ListOpr.empty());

  struct Case {
    const char* text;
    std::optional<int32_t> address;
  };
  // A "$" prefix means hex and no prefix means decimal. "$FFFFFFFF" gives -1 as a 32-bit value.
  // Empty text, bad digits, a minus sign, a decimal above the int32 range and hex beyond 32 bits
  // all give nullopt.
  for (const Case& c :
       {Case{"$0000ffff", 0xFFFF}, Case{"$1C", 0x1C}, Case{"28", 28}, Case{"$FFFFFFFF", -1},
        Case{"", std::nullopt}, Case{"$", std::nullopt}, Case{"$12G", std::nullopt},
        Case{"x", std::nullopt}, Case{"-4", std::nullopt}, Case{"3000000000", std::nullopt},
        Case{"$100000000", std::nullopt}})
    EXPECT_EQ(ParseAddress(c.text), c.address) << c.text;
}

TEST_F(DebuggerTest, TheResourceNamesAndTheirSourceFiles) {
  Open("extends classes.game.Char;\nwhile (1) suspend();\n");
  debugger->RefreshFiles();
  ASSERT_FALSE(debugger->LFiles.empty());
  EXPECT_EQ(debugger->LFiles[0], "<root>");
  EXPECT_NE(std::find(debugger->LFiles.begin(), debugger->LFiles.end(), "usr.classes.Target"),
            debugger->LFiles.end());
  std::string told;
  debugger->OnLoaderFile = [&](const std::string& file) { told = file; };
  // A resource with no source file calls no OnLoaderFile. A class resource reports its file's
  // system path, and the debugger also keeps it in LoaderFile.
  debugger->LFilesClick("usrglobal");  // no source file: nothing
  EXPECT_EQ(told, "");
  debugger->LFilesClick("usr.classes.Target");
  EXPECT_EQ(told, dir.system + "\\Target.kelvo");
  EXPECT_EQ(debugger->LoaderFile, told);
}

}  // namespace
}  // namespace kelvo::testing
