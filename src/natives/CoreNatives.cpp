// classes.lang.Object: process control, globals, reflection, collector hooks, random numbers
// and trigonometry. The Array and Process natives are in ArrayNatives.cpp and
// ProcessNatives.cpp.
#include "natives/CoreNatives.h"

#include <cmath>
#include <exception>
#include <string>

#include "platform/Errors.h"
#include "platform/KeyState.h"
#include "resources/ClassResource.h"
#include "resources/Globals.h"
#include "resources/Resource.h"
#include "resources/ResourceTree.h"
#include "vm/Collector.h"
#include "vm/Conversions.h"
#include "vm/Diagnostics.h"
#include "vm/HostAccess.h"
#include "vm/Process.h"
#include "vm/Rtti.h"
#include "vm/ScriptRandom.h"
#include "vm/Strings.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

TCoreNatives::TCoreNatives(TResourceTree& tree, TKeyState& keys, TScriptRandom& random)
    : tree_(tree), keys_(keys), random_(random) {}

TCoreNatives::~TCoreNatives() {
  THostRegistry& hosts = Vm().Hosts();
  for (uint32_t handle : processes_)
    if (THostObject* host = hosts.Find(handle); host && host->HostKind() == THostKind::Process)
      FreeProcess(static_cast<TProcess*>(host));
}

TVirtualMachine& TCoreNatives::Vm() const { return tree_.Vm(); }

int32_t TCoreNatives::ReadKey(int32_t virtualKey) {
  int32_t& held = keyHold_[virtualKey];
  held = keys_.IsKeyDown(virtualKey) ? held + 1 : 0;
  return held;
}

TNativeBindings TCoreNatives::ObjectNatives() {
  TVirtualMachine& vm = Vm();
  TResourceTree& tree = tree_;
  TRunState& rs = vm.RunState();

  // sin, cos and angle catch their own errors: a log line, and the result cell unchanged.
  auto guarded = [&tree](const char* name, auto body) -> TNativeCallback {
    return [&tree, name, body](TScriptValue& r, int32_t n) {
      try {
        body(r, n);
      } catch (...) {
        tree.Diagnostics().ReportError(std::string(name) + ": " + CaughtErrorText(), false);
      }
    };
  };
  auto table = [](const std::array<double, 360>& values) {
    return [&values](TScriptValue& r, int32_t n) {
      if (n < 1) return;
      SetFloat(r, static_cast<float>(values[DegreeIndex(ValToInt(ArgAt(r, 1)))]));
    };
  };
  auto nothing = [](TScriptValue&, int32_t) {};

  return {
      {"print",
       [&vm, &tree](TScriptValue& r, int32_t n) {
         if (n >= 1) tree.Diagnostics().Print(ValToText(vm, ArgAt(r, 1)));
       }},
      {"getkey",
       [this](TScriptValue& r, int32_t n) {
         if (n < 1) return;
         int64_t key = TruncTo64(ValToFloat(ArgAt(r, 1)));
         if (key < 0 || key > 255) key = 0;
         SetInt(r, ReadKey(static_cast<int32_t>(key)));
       }},
      {"suspend",
       [&rs](TScriptValue&, int32_t) {
         if (rs.CurrentProcess) Suspend(rs.CurrentProcess);
       }},
      {"currentProcess",
       [&rs](TScriptValue& r, int32_t) {
         if (rs.CurrentProcess) SetHost(r, rs.CurrentProcess->HostHandle());
       }},
      {"getGlobal",
       [&vm, &tree](TScriptValue& r, int32_t n) {
         if (n < 1) return;
         if (TScriptValue* cell = GlobalCell(tree, ValToText(vm, ArgAt(r, 1))))
           CopyVal(r, *cell);
         else
           SetInt(r, 0);
       }},
      {"setGlobal",
       [&vm, &tree](TScriptValue& r, int32_t n) {
         if (n >= 2) SetGlobal(tree, ValToText(vm, ArgAt(r, 1)), ArgAt(r, 2));
       }},
      {"_getClassName",
       [&vm](TScriptValue& r, int32_t) {
         if (TInstance* self = GetObject(r)) {
           const std::string name = self->Class->Name;
           SetString(vm, r, name);
         }
       }},
      {"_newInstance",
       [&vm, &tree](TScriptValue& r, int32_t n) {
         if (n < 1) return;
         TRTTI* cls = ClassOf(tree.Lookup(ValToText(vm, ArgAt(r, 1))));
         if (cls)
           SetObject(r, cls->NewInstance());  // no constructor runs
         else
           SetInt(r, 0);
       }},
      {"_n_clearAllValues",
       [](TScriptValue& r, int32_t) {
         TInstance* self = GetObject(r);
         if (!self) return;
         TScriptValue* members = self->Members();
         for (uint32_t i = 0; i < self->MemberCount; ++i) SetInt(members[i], 0);
       }},
      {"TObject",
       [](TScriptValue& r, int32_t n) {
         if (n >= 1) SetHost(r, static_cast<uint32_t>(ValToInt(ArgAt(r, 1))));
       }},
      {"native_is",
       [&vm](TScriptValue& r, int32_t n) {
         if (n < 1) return;
         const TRTTI* ancestor = HostIf<TRTTI>(vm.Hosts(), ArgAt(r, 1));
         const TInstance* self = GetObject(r);
         SetInt(r, self && ancestor && self->Class->IsSubclassOf(ancestor) ? 1 : 0);
       }},
      {"native_gc_mark",
       [&vm](TScriptValue& r, int32_t n) {
         if (n >= 1) vm.Collector().MarkValue(ArgAt(r, 1));
       }},
      {"_n_refcount",
       [&vm](TScriptValue& r, int32_t n) {
         if (n < 1) return;
         const TInstance* inst =
             vm.InstanceFromHandle(static_cast<uint32_t>(ValToInt(ArgAt(r, 1))));
         SetInt(r, inst && inst->RefCount > 0 ? inst->RefCount : 0);
       }},
      {"_n_objhandle",
       [](TScriptValue& r, int32_t n) {
         if (n < 1) return;
         const TInstance* inst = GetObject(ArgAt(r, 1));
         SetInt(r, inst ? static_cast<int32_t>(inst->Handle) : 0);
       }},
      {"breakExec",
       [&rs](TScriptValue&, int32_t) {
         rs.GlobalBudget = 0;
         if (rs.CurrentProcess) rs.CurrentProcess->Budget = 0;
       }},
      {"currentFunc",
       [&vm, &rs](TScriptValue& r, int32_t) {
         const TProcess* p = rs.CurrentProcess;
         if (!p || !p->Frame || !p->Frame->Function) return;  // main code: the receiver
         const std::string name = p->Frame->Function->GetName();
         SetString(vm, r, name);
       }},
      {"setMapPat", nothing},
      {"rnd",
       [this](TScriptValue& r, int32_t n) {
         if (n >= 1)
           SetInt(r, RandomBelow(random_, ValToInt(ArgAt(r, 1))));
         else
           SetFloat(r, RandomFraction(random_));
       }},
      {"sin", guarded("sin", table(trig_.Sin))},
      {"cos", guarded("cos", table(trig_.Cos))},
      {"angle", guarded("angle",
                        [](TScriptValue& r, int32_t n) {
                          if (n < 2) return;
                          const double x = ValToFloat(ArgAt(r, 1));
                          const double y = ValToFloat(ArgAt(r, 2));
                          SetFloat(r, static_cast<float>(Angle(x, y)));
                        })},
      {"dist",
       [](TScriptValue& r, int32_t n) {
         if (n < 2) return;
         const double x = ValToFloat(ArgAt(r, 1));
         const double y = ValToFloat(ArgAt(r, 2));
         SetFloat(r, static_cast<float>(std::sqrt(x * x + y * y)));
       }},
      {"trunc",
       [](TScriptValue& r, int32_t n) {
         if (n >= 1) SetInt(r, TruncToInt(ValToFloat(ArgAt(r, 1))));
       }},
      {"floor",
       [](TScriptValue& r, int32_t n) {
         if (n >= 1) SetInt(r, FloorToInt(ValToFloat(ArgAt(r, 1))));
       }},
      {"valueOf",
       [&vm, &tree](TScriptValue& r, int32_t n) {
         if (n < 1) return;
         const TScriptValue value = ValueOfDigits(tree.RegExp(), ValToText(vm, ArgAt(r, 1)));
         CopyVal(r, value);
       }},
      {"_n_initResource",
       [&vm, &tree](TScriptValue& r, int32_t n) {
         if (n < 1) return;
         TResource* found = tree.Lookup(ValToText(vm, ArgAt(r, 1)));
         bool ok = true;
         if (found) {
           try {
             found->init();
           } catch (const std::exception&) {
             ok = false;  // not reported: the answer tells the script
           }
         }
         SetInt(r, ok ? 1 : 0);
       }},
      {"_n_getResource",
       [&vm, &tree](TScriptValue& r, int32_t n) {
         if (n < 1) return;
         TResource* found = tree.Lookup(ValToText(vm, ArgAt(r, 1)));
         if (found)
           CopyVal(r, found->getObject());
         else
           SetInt(r, 0);
       }},
      {"_inspect", nothing},
      {"_dynamicInspect", nothing},
      // The player's own addition: the live object of an object handle (objectFromID), or
      // null when no object has that handle.
      {"_n_objectOf",
       [&vm](TScriptValue& r, int32_t n) {
         if (n < 1) return;
         const int32_t handle = ValToInt(ArgAt(r, 1));
         TInstance* inst = vm.InstanceFromHandle(static_cast<uint32_t>(handle));
         if (inst && inst->RefCount > 0 && inst->Class)
           SetObject(r, inst);
         else
           SetNull(r);
       }},
  };
}

}  // namespace kelvo
