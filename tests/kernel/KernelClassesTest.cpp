// The kernel class library as scripts use it: strings, arrays, hash tables, processes, the
// Object helpers, and Boot running the page's objects a step at a time.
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

TEST_F(KernelClassesTest, Strings) {
  RunCases({
      {"s = \"abc\"; print(s.length()); print(s.substring(1)); print(s.substring(1, 2));",
       {"3", "bc", "b"}},
      {"s = \"abc\"; print(s.substring(2, 1) + \"|\" + s.substring(5) + \"|\" + s.substring(-1, 2));",
       {"||abc"}},
      {"s = \"abc\"; print(s.charAt(1)); print(s.charAt(3) == s);", {"98", "1"}},
      {"s = \"表x\"; print(s.length()); print(s.wlength()); print(s.wsubstring(0, 1));",
       {"3", "2", "表"}},
      // A constant takes no method call: the strings are held in variables first.
      {"s = \"a,b,c\"; a = s.split(); print(a.size()); for (p in a) print(p);",
       {"3", "a", "b", "c"}},
      {"s = \"a.b\"; a = s.split(\".\"); print(a.get(0) + \"+\" + a.get(1));"
       "s = \"\"; print(s.split().size()); s = \"1,2,3\"; print(s.split(\",\", 2).size());",
       {"a+b", "0", "2"}},
      {"print(new String(65)); s = \"ab\"; print(s.equals(\"a\" + \"b\")); print(s.concat(1));",
       {"A", "1", "ab1"}},
      {"s = \"keep\"; t = s.concat(\"!\"); print(s); print(t);", {"keep", "keep!"}},
  });
}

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

TEST_F(KernelClassesTest, Arrays) {
  RunCases({
      {"a = new Array(); a.add(1).add(\"two\").add(3.5); print(a.size()); for (v in a) print(v);",
       {"3", "1", "two", "3.5"}},
      {"a = new Array(); a.add(1).add(3); a.insert(1, 2); a.insert(3, 4); a.set(0, 0);"
       "for (v in a) print(v);",
       {"0", "2", "3", "4"}},
      {"a = new Array(); a.add(\"x\").add(\"y\").add(\"z\"); a.delete(0);"
       "print(a.indexOf(\"z\")); print(a.remove(\"y\")); print(a.remove(\"q\")); print(a.size());",
       {"1", "1", "0", "1"}},
      {"a = new Array(); a.add(1).add(null).add(0).add(a).add(0.5).add(\"s\"); a.pack();"
       "print(a.size()); print(a.get(0)); print(a.get(2));",
       {"3", "1", "s"}},
      {"a = new Array(); a.add(1); a.clear(); print(a.size()); n = 0;"
       "for (v in a) n = n + 1; print(n);",
       {"0", "0"}},
      // Elements added while a for-in walks the array are walked too.
      {"a = new Array(); a.add(1); n = 0; for (v in a) { n = n + 1; if (v < 3) a.add(v + 1); }"
       "print(n);",
       {"3"}},
  });
  EXPECT_EQ(Run("extends Object; a = new Array(); print(a.get(0));", 2), Lines{});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("List index out of bounds (0)"), std::string::npos) << Boxes();
}

TEST_F(KernelClassesTest, HashTables) {
  RunCases({
      {"h = new HashTable(); h.put(\"k\", 1); h.put(\"k\", 2); h.put(7, \"seven\");"
       "print(h.size()); print(h.get(\"k\")); print(h.get(7)); print(h.get(\"none\"));",
       {"2", "2", "seven", "null"}},
      // A HashTable finds a key by its text; a LightHashTable only by the very same string.
      {"h = new HashTable(); h.put(\"a\" + \"b\", 1); print(h.get(\"ab\"));"
       "l = new LightHashTable(); k = \"ab\"; l.put(k, 1); print(l.get(\"a\" + \"b\")); print(l.get(k));",
       {"1", "null", "1"}},
      {"h = new HashTable(); h.put(\"x\", 1); h.put(\"y\", 2); h.put(\"z\", 3); n = 0;"
       "h.startFind(); while (h.hasNext()) { k = h.nextKey(); n = n + h.get(k); } print(n);",
       {"6"}},
      {"h = new HashTable(); h.startFind(); print(h.hasNext()); print(h.nextKey());",
       {"0", "null"}},
  });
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
  boot->BindNative("generate", [](TScriptValue&, int32_t, int32_t) {});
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
