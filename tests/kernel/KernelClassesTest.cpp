// The kernel class library where a test must look inside the machine: string bodies,
// processes, the Object helpers, Boot running the page's objects a step at a time, and the
// collection methods in every slicing of the budget. What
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

// The table, array and string methods that only forward to a native run it from the call
// site when the slice covers them. A slice of 1 never does: every other slicing must stop at
// the instructions where it stood after as many instructions, with the same result and the
// same error report.
TEST_F(KernelClassesTest, CollectionMethodsStopWhereTheirFramesWouldInEverySlicing) {
  AddClass("Worker", R"(extends Object;
function tables() {
  var h, a, i, s;
  h = new HashTable(); a = new Array();
  for (i = 0; i < 12; i++) { a.add("k" + i); h.put(a.get(i), i); }
  s = h.size() + a.size();
  for (i = 0; i < 12; i++) s = s + h.get(a.get(i)) + a.get(i).length();
  h.startFind(); while (h.hasNext()) s = s + h.get(h.nextKey());
  return s;
}
function broken() {
  var h, a;
  h = new HashTable(); h.put("a", 1);
  a = new Array(); a.add(h.get("a"));
  return a.get(h.size() + 2);
}
)");
  TRTTI* worker = ClassOf(system->Tree.Lookup("Worker"));
  ASSERT_NE(worker, nullptr);
  struct TSlicedRun {
    std::vector<std::string> stops;  // method and offset after each slice
    std::string result;
    Lines boxes;
  };
  auto run = [&](const char* method, int32_t slice) {
    TSlicedRun out;
    boxes.clear();
    TInstance* self = worker->NewInstance();
    TProcess* p = CreateProcess(system->Vm, self, method);
    while (!p->Halted) {
      kelvo::Run(p, slice);
      if (p->Halted) break;
      const TFrame* f = p->Frame;
      out.stops.push_back((f->Function ? f->Function->GetName() : "main") + "@" +
                          std::to_string(p->IP - f->Code->Code.data()));
    }
    out.result = p->ResultCell ? SjisToUtf8(ValToText(system->Vm, *p->ResultCell)) : "(none)";
    for (const std::string& b : boxes) out.boxes.push_back(SjisToUtf8(b));
    FreeProcess(p);
    worker->DestroyInstance(*self);
    return out;
  };
  for (const char* method : {"tables", "broken"}) {
    SCOPED_TRACE(method);
    const TSlicedRun reference = run(method, 1);
    for (int32_t slice : {2, 3, 5, 7, 0}) {
      SCOPED_TRACE(slice);
      const TSlicedRun sliced = run(method, slice);
      EXPECT_EQ(sliced.result, reference.result);
      EXPECT_EQ(sliced.boxes, reference.boxes);
      for (size_t k = 0; k < sliced.stops.size(); ++k) {
        const size_t after = (k + 1) * static_cast<size_t>(slice) - 1;
        ASSERT_LT(after, reference.stops.size());
        EXPECT_EQ(sliced.stops[k], reference.stops[after]) << "stop " << k;
      }
    }
  }
  // 12 + 12, the values 0..11 (66) and the lengths (10 * 2 + 2 * 3), then the values again.
  EXPECT_EQ(run("tables", 0).result, "182");
  const TSlicedRun broken = run("broken", 0);
  ASSERT_EQ(broken.boxes.size(), 1u);
  EXPECT_EQ(broken.boxes[0].rfind("List index out of bounds (3)\n  at Array.get (", 0), 0u)
      << broken.boxes[0];
}

// The natives the kernel's table and array methods hand their member to are bound with their
// direct entries, so that those calls move and count no cells.
TEST_F(KernelClassesTest, ForwardedCollectionNativesHaveTheirDirectEntries) {
  const struct {
    const char* cls;
    const char* native;
  } natives[] = {
      {"classes.lang.Array", "native_add"},
      {"classes.lang.Array", "native_get"},
      {"classes.lang.Array", "native_set"},
      {"classes.lang.Array", "native_size"},
      {"classes.util.AbstractHashTable", "_n_get"},
      {"classes.util.AbstractHashTable", "_n_put"},
      {"classes.util.AbstractHashTable", "_n_size"},
      {"classes.util.AbstractHashTable", "_n_hasNext"},
  };
  for (const auto& n : natives) {
    SCOPED_TRACE(n.native);
    const TRTTI* cls = ClassOf(system->Tree.Lookup(n.cls));
    ASSERT_NE(cls, nullptr) << n.cls;
    const TNativeFunction* native = AsNative(cls->FirstMethodNamed(n.native));
    ASSERT_NE(native, nullptr);
    EXPECT_NE(native->Direct, nullptr);
  }
}

}  // namespace
}  // namespace kelvo::testing
