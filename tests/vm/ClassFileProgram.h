#pragma once
// Two classes compiled by hand as the compiler lays them out, for the class-file tests and for
// the program that writes the class-file fuzz target's seeds (fuzz/make_classfile_seeds.cpp).
#include <memory>
#include <string>
#include <vector>

#include "code/CompiledInfo.h"
#include "code/MapRelinkLookup.h"
#include "compiler/PeepholeOptimizer.h"
#include "compiler/ProgWriter.h"
#include "platform/Reporter.h"
#include "vm/Conversions.h"
#include "vm/Rtti.h"
#include "vm/VirtualMachine.h"

namespace kelvo::testing {

// One run of the program: a machine with the classes Base, Child (extends Base) and Other,
// and the global $score. Base and Child are uncompiled until Build or a load fills them.
struct ClassFileProgram {
  // A shifted run interns other symbols and makes another class first, so its symbol numbers
  // and handles differ from those of an unshifted run.
  ClassFileProgram(const std::string& baseSrc, const std::string& childSrc, bool shifted = true) {
    if (shifted) {
      for (const char* name : {"zzz1", "move", "zzz2"}) vm.Symbols().SymbolOf(name);
      vm.NewClass("Unrelated");
    }
    other = vm.NewClass("Other", "classes.Other");
    other->Compiled = true;
    base = vm.NewClass("Base", "classes.Base", baseSrc);
    child = vm.NewClass("Child", "classes.Child", childSrc);
    lookup.cells["$score"] = &score;
    lookup.classes = {{"classes.Base", base}, {"classes.Child", child}, {"classes.Other", other}};
  }

  std::unique_ptr<TCompiledInfo> Finish(TProgWriter& w) {
    auto block = w.Finish();
    OptimizeCode(block->Code.data(), block->Code.size());
    return block;
  }

  // Compiles both classes by hand, as the compiler would lay them out.
  void Build() {
    base->MemberSlot("a");
    base->MemberSlot("b");
    auto* ctor = vm.NewFunction<TConstructor>(base, "constructor");
    {
      TProgWriter w(vm);
      w.WritePushThis();
      w.WriteRet();
      ctor->Code = Finish(w);
    }
    base->EnterMethod(ctor);
    auto* draw = vm.NewFunction<TNormalFunction>(base, "draw");
    draw->ArgNames.Add("x");
    draw->ArgNames.Add("y");
    draw->LocalNames.Add("t");
    {
      TProgWriter w(vm);
      w.WritePoint(*base, 40);
      w.WritePush(RefValue(&score), "$score");
      w.WriteDeref();
      w.WritePushThis();
      w.WriteMemberPtr(base->MemberSlot("b"), "b");
      w.WriteDeref();
      w.WriteRet();
      draw->Code = Finish(w);
    }
    base->EnterMethod(draw);
    auto* len = vm.NewFunction<TNativeFunction>(base, "_n_len");
    base->AppendMethod(len);
    {
      TProgWriter w(vm);
      w.WritePushThis();
      w.WriteSCall(base->MethodIndexByName("draw"), 0, "draw");
      w.WriteHalt();
      base->MainCode = Finish(w);
    }
    base->Compiled = true;

    child->Parent = base;
    child->InheritMembers();
    child->InheritMethods();
    child->MemberSlot("c");
    auto* override = vm.NewFunction<TNormalFunction>(child, "draw");
    {
      TProgWriter w(vm);
      w.WritePushThis();
      w.WriteSuperCall(*draw, 0, "draw");
      w.WritePushThis();
      w.WriteNativeCall(*len, 0, "_n_len");
      w.WriteRet();
      override->Code = Finish(w);
    }
    child->EnterMethod(override);
    auto* jump = vm.NewFunction<TNormalFunction>(child, "jump");
    jump->ArgNames.Add("h");
    {
      TProgWriter w(vm);
      w.WritePushThis();
      w.WriteDMemberPtr("speed");
      w.WriteDeref();
      w.WritePushThis();
      w.WriteDCall("move", 0);
      w.WriteRet();
      jump->Code = Finish(w);
    }
    child->EnterMethod(jump);
    // A native declared again in the subclass is appended, not entered at the parent's index.
    child->AppendMethod(vm.NewFunction<TNativeFunction>(child, "_n_len"));
    {
      TProgWriter w(vm);
      w.WritePoint(*child, 7);
      w.WritePushThis();
      w.WriteMemberPtr(child->MemberSlot("c"), "c");
      w.WritePushInt(0);
      w.WriteConstruct(*other, 0);
      w.WriteIs(*base);
      w.WritePoint(*child, 93);
      w.WritePushThis();
      w.WriteSCall(child->MethodIndexByName("jump"), 1, "jump");
      w.WriteHalt();
      child->MainCode = Finish(w);
    }
    child->Compiled = true;
  }

  Reporter reporter;
  TVirtualMachine vm{reporter};
  TScriptValue score = IntValue(7);
  TRTTI* other;
  TRTTI* base;
  TRTTI* child;
  MapLookup lookup;
};

// The class file's bytes with another version number in front.
inline std::vector<uint8_t> WithVersion(std::vector<uint8_t> bytes, int32_t version) {
  for (int i = 0; i < 4; ++i)
    bytes[i] = static_cast<uint8_t>(static_cast<uint32_t>(version) >> (8 * i));
  return bytes;
}

}  // namespace kelvo::testing
