// The kernel class library where a test must look inside the machine: string bodies,
// processes, the Object helpers, and Boot running the page's objects a step at a time. What
// scripts alone can show is tested by the scripts in tests/scripts/kernel/.
#include <gtest/gtest.h>

#include "resources/ClassResource.h"
#include "support/KernelFixture.h"
#include "vm/Process.h"
#include "vm/Rtti.h"

namespace kelvo::testing {
namespace {

using Lines = std::vector<std::string>;

class KernelClassesTest : public KernelFixture {
 protected:
  KernelClassesTest() { Boot(); }

  struct Case {
    const char* source;  // a snippet extending Object
    Lines printed;
  };
  void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases)
      EXPECT_EQ(Run(std::string("extends Object;\n") + c.source), c.printed) << c.source;
  }
};

// A string owns its text: once dropped and its record reused, the text is given back.
TEST_F(KernelClassesTest, DroppedStringsGiveTheirTextBack) {
  Run("extends Object; s = \"\"; i = 0; while (i < 10) { s = s + i; i++; }");
  const size_t before = system->Vm.Hosts().Live();
  EXPECT_EQ(Run("extends Object; s = \"\"; i = 0; while (i < 2000) { s = s + i; i++; }"
                "print(s.length());"),
            Lines{"6890"});
  EXPECT_LT(system->Vm.Hosts().Live(), before + 20);
  // The text a dropped string held is reused for new strings, under a new handle: a handle
  // kept from the old string finds nothing.
  EXPECT_EQ(Run("extends Object; s = \"old\"; b = s._body; print(b); s = null;"
                "i = 0; while (i < 100) { t = \"new\" + i; i++; } print(b); print(t);"),
            (Lines{"TfString", "TObject", "new99"}));
}

TEST_F(KernelClassesTest, ProcessesRunAnObjectsMethodASliceAtATime) {
  AddClass("Counter",
           "extends Object;\n"
           "function count() { n = 0; while (n < 3) { n = n + 1; suspend(); } }\n"
           "n = 100;\n");
  RunCases({
      {"c = new Counter(); p = new Process(c, \"count\"); p.exec(); print(c.n);"
       "p.exec(); p.exec(); print(c.n); print(p.isHalted()); p.exec(); print(p.isHalted());",
       {"1", "3", "0", "1"}},
      // Without a method name the process runs the class's main code.
      {"c = new Counter(); p = new Process(c); p.exec(); print(c.n); print(p.isHalted());",
       {"100", "1"}},
      {"c = new Counter(); p = new Process(c, \"count\"); p.exec(); p.kill(); print(p.isHalted());"
       "p.exec(); print(c.n); p.free(); print(p.isHalted());",
       {"1", "1", "1"}},
  });
}

TEST_F(KernelClassesTest, ObjectHelpers) {
  AddClass("Thing", "extends Object;\nfunction hello() { return \"hi \" + getClassName(); }\n");
  RunCases({
      {"t = new Thing(); print(t.hello()); print(t is Object); print(t is Thing);",
       {"hi Thing", "1", "1"}},
      // An object's handle leads back to it while it lives.
      {"t = new Thing(); $keep = t; u = objectFromID(t.objectID()); print(u == t);"
       "print(objectFromID(0));",
       {"1", "null"}},
      {"r = getResource(\"usrglobal\"); print(r.getTObject()); print(getResource(\"no.such\"));",
       {"TResourceList", "0"}},
      {"print(valueOf(\"12\") + 1); print(valueOf(\".5\")); print(valueOf(\"1e3\"));"
       "print(floor(-2.5)); print(trunc(-2.5)); print(sin(30));",
       {"13", "0.5", "null", "-3", "-2", "0.5"}},
      {"n = rnd(10); print(n >= 0 && n < 10); print(rnd(1));", {"1", "0"}},
  });
}

TEST_F(KernelClassesTest, BootRunsEachObjectOnceAStepAndDropsTheDead) {
  AddClass("Walker",
           "extends classes.game.Char;\n"
           "while (1) { x = x + 1; if (x == 3) die(); update(); }\n");
  // The generators of a page are not part of this test: generate does nothing here.
  TRTTI* boot = ClassOf(system->Tree.Lookup("classes.lang.Boot"));
  ASSERT_NE(boot, nullptr);
  boot->BindNative("generate", [](TScriptValue&, int32_t) {});
  ASSERT_EQ(Run("extends Object; $w = appear(new Walker()); $v = appear(new Walker());"
                "$v.x = 10;"),
            Lines{});

  TInstance* root = boot->NewInstance();
  TProcess* process = CreateProcess(system->Vm, root, "execute");
  auto step = [&] { kelvo::Run(process, TRunState::kStandardBudget); };
  auto walkerX = [this](const char* name) {
    Run(std::string("extends Object; print(") + name + ".x);");
    return printed.empty() ? std::string("?") : SjisToUtf8(printed.back());
  };
  step();
  EXPECT_EQ(walkerX("$w"), "1");
  EXPECT_EQ(walkerX("$v"), "11");
  step();
  step();
  EXPECT_EQ(walkerX("$w"), "3");
  // $w died in the third step: it is gone from $chars; $v goes on.
  EXPECT_EQ(Run("extends Object; print($chars.size()); print($chars.get(0) == $v);"),
            (Lines{"1", "1"}));
  step();
  EXPECT_EQ(walkerX("$w"), "3");
  EXPECT_EQ(walkerX("$v"), "14");
  EXPECT_FALSE(process->Halted);
  EXPECT_TRUE(boxes.empty()) << Boxes();
  FreeProcess(process);
  boot->DestroyInstance(*root);
}

}  // namespace
}  // namespace kelvo::testing
