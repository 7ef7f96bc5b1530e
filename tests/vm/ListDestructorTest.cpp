// The destructor of an array done without a process: when it is, what it leaves behind is
// what the process would have left, down to the host handles handed out afterwards; where a
// process could be seen, the destructor still runs as one.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "resources/Globals.h"
#include "support/KernelFixture.h"
#include "vm/ElementList.h"
#include "vm/HostAccess.h"
#include "vm/ListDestructor.h"
#include "vm/Rtti.h"

namespace kelvo::testing {
namespace {

class ListDestructorTest : public KernelFixture {
 protected:
  ListDestructorTest() {
    Boot();
    // An array dropped and its record reused: the destructor's first run, as a process,
    // checks its code and builds its form.
    Run("extends Object; a = new Array(); a = null; b = new Array();");
  }

  TInstance& GlobalObject(const std::string& name) {
    TScriptValue* cell = GlobalCell(system->Tree, name);
    EXPECT_TRUE(cell && cell->Tag == vkObject && cell->Object) << name;
    return *cell->Object;
  }
  TScriptValue& ListCell(TInstance& array) {
    return array.Members()[system->Vm.RunState().ArrayListSlot];
  }
};

TEST_F(ListDestructorTest, RunsWithoutAProcessOnlyWhereNoneCouldBeSeen) {
  AddClass("Plain", "extends Array;\n");
  AddClass("Own",
           "extends Array;\ndestructor done() { if (_x) native_free(_x); _x = null; n = 1; }\n");
  TRunState& rs = system->Vm.RunState();
  struct Case {
    const char* name;
    const char* snippet;           // makes $a
    std::function<void()> around;  // set up before, undone after
    bool done;
  } cases[] = {
      {"elements of every kind", "$a = new Array(); $a.add(1).add(\"s\" + 1).add(new Array());",
       nullptr, true},
      {"no list", "$a = new Array(); $a._x = null;", nullptr, true},
      {"a subclass that keeps the destructor", "$a = new Plain(); $a.add(2);", nullptr, true},
      {"a destructor of its own", "$a = new Own(); $a.add(2);", nullptr, false},
      {"a member that is no list", "$a = new Array(); $a._x = 5;", nullptr, false},
      {"the debugger's step allowance", "$a = new Array(); $a.add(3);",
       [&rs] { rs.GlobalBudget = rs.GlobalBudget == 1 ? TRunState::kStandardBudget : 1; }, false},
      {"processes nested as deep as they go", "$a = new Array(); $a.add(3);",
       [&rs] { rs.RunNesting = rs.RunNesting ? 0 : TRunState::kMaxRunNesting; }, false},
  };
  TListDestructor lists(system->Vm);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Run(std::string("extends Object; ") + c.snippet);
    TInstance& array = GlobalObject("$a");
    const TScriptValue before = ListCell(array);
    TElementList* list = HostIf<TElementList>(system->Vm.Hosts(), before);
    const int64_t cells = rs.LiveListCells;
    const size_t elements = list ? list->Count() : 0;
    if (c.around) c.around();
    const bool done = lists.TryRun(array);
    if (c.around) c.around();
    EXPECT_EQ(done, c.done);
    if (done) {
      EXPECT_EQ(ListCell(array).Tag, vkNull);
      if (before.Tag == vkHost) {
        EXPECT_EQ(system->Vm.Hosts().Find(before.Host), nullptr);
      }
      EXPECT_EQ(rs.LiveListCells, cells - static_cast<int64_t>(elements));
    } else {
      EXPECT_EQ(ListCell(array).Tag, before.Tag);
      EXPECT_EQ(ListCell(array).Raw, before.Raw);
      EXPECT_EQ(rs.LiveListCells, cells);
    }
    Run("extends Object; $a._x = null; $a = null;");  // nothing left to fail later
  }
  EXPECT_TRUE(boxes.empty()) << Boxes();
}

// An element whose release would fail (its count already at 0) leaves the rest to the
// process: the elements before it are released, and it stays first with those after it, so
// that the native releases them in the same order and reports the failure from the
// destructor.
TEST_F(ListDestructorTest, AnElementThatCannotBeReleasedIsLeftToTheProcess) {
  Run("extends Object; $a = new Array(); $a.add(\"before\" + 1).add(new Array()).add(2);");
  TInstance& array = GlobalObject("$a");
  TElementList& list = HostCast<TElementList>(system->Vm, ListCell(array));
  TInstance* first = list.At(0).Object;
  TInstance* faulty = list.At(1).Object;
  faulty->RefCount = 0;
  const int64_t cells = system->Vm.RunState().LiveListCells;
  EXPECT_FALSE(TListDestructor(system->Vm).TryRun(array));
  EXPECT_EQ(first->RefCount, 0);
  ASSERT_EQ(list.Count(), 2u);
  EXPECT_EQ(list.At(0).Object, faulty);
  EXPECT_EQ(system->Vm.RunState().LiveListCells, cells - 1);
  // Through the record's reuse, the process reports the count below zero at the destructor.
  Run("extends Object; $a = null; b = new Array();");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(SjisToUtf8(boxes[0]).find("at Array.done ("), std::string::npos) << Boxes();
}

// The list of an array dropped without a process is kept for the next array: it comes back
// empty, under a new handle, and the old handle stays dead.
TEST_F(ListDestructorTest, AKeptListComesBackEmptyUnderANewHandle) {
  Run("extends Object; $a = new Array(); $a.add(1).add(\"two\" + 2);");
  const TScriptValue oldHandle = ListCell(GlobalObject("$a"));
  TElementList* const oldList = HostIf<TElementList>(system->Vm.Hosts(), oldHandle);
  ASSERT_NE(oldList, nullptr);
  const int64_t cells = system->Vm.RunState().LiveListCells;
  const std::vector<std::string> printed =
      Run("extends Object; $a = null; $b = new Array(); print($b.size()); $b.add(7);"
          "print($b.get(0));");
  EXPECT_EQ(printed, (std::vector<std::string>{"0", "7"}));
  const TScriptValue newHandle = ListCell(GlobalObject("$b"));
  EXPECT_EQ(HostIf<TElementList>(system->Vm.Hosts(), newHandle), oldList);
  EXPECT_NE(newHandle.Host, oldHandle.Host);
  EXPECT_EQ(system->Vm.Hosts().Find(oldHandle.Host), nullptr);
  EXPECT_EQ(system->Vm.RunState().LiveListCells, cells - 2 + 1);
  EXPECT_TRUE(boxes.empty()) << Boxes();
}

// Arrays made and dropped, with their records reused, with and without the processes: the
// handles of the lists made afterwards, the live host objects and the element cells agree.
TEST_F(ListDestructorTest, LeavesTheHandlesAProcessWouldHaveLeft) {
  const std::string scenario =
      "extends Object; $hs = new Array(); o = new Array(); i = 0;"
      "while (i < 6) { a = new Array(); a.add(o).add(\"s\" + i); $hs.add(a._x);"
      "  b = new Array(); if (i % 2) b._x = null; else $hs.add(b._x); i++; }"
      "print($hs.size());";
  struct Outcome {
    std::vector<uint32_t> handles;
    size_t live;
    int64_t cells;
    std::vector<std::string> printed;
  };
  auto play = [&](bool withProcesses) {
    Boot();
    Run("extends Object; a = new Array(); a = null; b = new Array();");
    TRunState& rs = system->Vm.RunState();
    // Below the standard budget, and without a debugger, the allowance only counts down: the
    // destructors run as processes.
    if (withProcesses) rs.GlobalBudget = TRunState::kStandardBudget - 1;
    Outcome out;
    out.printed = Run(scenario);
    rs.GlobalBudget = TRunState::kStandardBudget;
    TElementList& list = HostCast<TElementList>(system->Vm, ListCell(GlobalObject("$hs")));
    for (size_t i = 0; i < list.Count(); ++i) out.handles.push_back(list.At(i).Host);
    out.live = system->Vm.Hosts().Live();
    out.cells = rs.LiveListCells;
    return out;
  };
  const Outcome direct = play(false);
  const Outcome processes = play(true);
  EXPECT_EQ(direct.printed, processes.printed);
  EXPECT_EQ(direct.handles, processes.handles);
  EXPECT_EQ(direct.live, processes.live);
  EXPECT_EQ(direct.cells, processes.cells);
  EXPECT_EQ(direct.handles.size(), 9u);
  EXPECT_TRUE(boxes.empty()) << Boxes();
}

}  // namespace
}  // namespace kelvo::testing
