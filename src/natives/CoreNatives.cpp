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
#include "vm/Process.h"
#include "vm/Rtti.h"
#include "vm/ScriptRandom.h"
#include "vm/Strings.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

TCoreNatives::TCoreNatives(TResourceTree& tree, TKeyState& keys, TScriptRandom& random)
    : tree_(tree), keys_(keys), random_(random) {}

// Frees every process native_init recorded whose handle still finds a Process; a freed handle
// finds nothing, and a handle now held by another kind of host object is skipped.
TCoreNatives::~TCoreNatives() {
  THostRegistry& hosts = Vm().Hosts();
  for (uint32_t handle : processes_)
    if (THostObject* host = hosts.Find(handle); host && host->HostKind() == THostKind::Process)
      FreeProcess(static_cast<TProcess*>(host));
}

// The machine is reached through the tree, so the tree must outlive this object.
TVirtualMachine& TCoreNatives::Vm() const { return tree_.Vm(); }

int32_t TCoreNatives::ReadKey(int32_t virtualKey) {
  int32_t& held = keyHold_[virtualKey];
  // Counts consecutive calls that find the key down: down, down, down, up answers 1, 2, 3, 0.
  held = keys_.IsKeyDown(virtualKey) ? held + 1 : 0;
  return held;
}

TNativeBindings TCoreNatives::ObjectNatives() {
  TVirtualMachine& vm = Vm();
  TResourceTree& tree = tree_;
  TRunState& rs = vm.RunState();

  // sin, cos and angle catch their own errors: a log line, and the result cell unchanged.
  auto guarded = [&tree, &vm](const char* name, auto body) -> TNativeCallback {
    // Name and body are copied into the callback, while tree and vm are held by reference and must
    // outlive it.
    return [&tree, &vm, name, body](TScriptValue& r, int32_t n) {
      try {
        body(r, TNativeArgs(vm, r, n));
      } catch (...) {
        tree.Diagnostics().ReportError(std::string(name) + ": " + CaughtErrorText(), false);
      }
    };
  };
  auto table = [](const std::array<double, 360>& values) {
    // values refers to one of trig_'s tables, so the binding must not outlive this object.
    return [&values](TScriptValue& r, const TNativeArgs& args) {
      SetFloat(r, static_cast<float>(values[DegreeIndex(args.Int(1))]));
    };
  };
  // Bound natives that do nothing; the result cell keeps the receiver.
  auto nothing = [](TScriptValue&, int32_t) {};

  return {
      {"print", 1,
       [&vm, &tree](TScriptValue& r, int32_t n) {
         tree.Diagnostics().Print(TNativeArgs(vm, r, n).Str(1));
       }},
      {"getkey", 1,
       [this, &vm](TScriptValue& r, int32_t n) {
         int64_t key = TruncTo64(TNativeArgs(vm, r, n).Float(1));
         // Any value outside 0 to 255, such as 300 or -1, reads key 0, which keeps the index
         // inside keyHold_.
         if (key < 0 || key > 255) key = 0;
         SetInt(r, ReadKey(static_cast<int32_t>(key)));
       }},
      {"suspend", 0,
       [&rs](TScriptValue&, int32_t) {
         if (rs.CurrentProcess) Suspend(rs.CurrentProcess);
       }},
      {"currentProcess", 0,
       [&rs](TScriptValue& r, int32_t) {
         // Outside a process the result keeps the receiver.
         if (rs.CurrentProcess) SetHost(r, rs.CurrentProcess->HostHandle());
       }},
      {"getGlobal", 1,
       [&vm, &tree](TScriptValue& r, int32_t n) {
         // A name that is no global answers 0.
         if (TScriptValue* cell = GlobalCell(tree, TNativeArgs(vm, r, n).Str(1)))
           CopyVal(r, *cell);
         else
           SetInt(r, 0);
       }},
      {"setGlobal", 2,
       [&vm, &tree](TScriptValue& r, int32_t n) {
         const TNativeArgs args(vm, r, n);
         SetGlobal(tree, args.Str(1), args.Cell(2));
       }},
      {"_getClassName", 0,
       [&vm](TScriptValue& r, int32_t) {
         if (TInstance* self = GetObject(r)) {
           // The name is copied out before r, which holds the receiver, is overwritten.
           const std::string name = self->Class->Name;
           SetString(vm, r, name);
         }
       }},
      {"_newInstance", 1,
       [&vm, &tree](TScriptValue& r, int32_t n) {
         TRTTI* cls = ClassOf(tree.Lookup(TNativeArgs(vm, r, n).Str(1)));
         // ClassOf yields null for a missing name or a resource that is no class, and then the
         // answer is 0.
         if (cls)
           SetObject(r, cls->NewInstance());  // no constructor runs
         else
           SetInt(r, 0);
       }},
      {"_n_clearAllValues", 0,
       [](TScriptValue& r, int32_t) {
         TInstance* self = GetObject(r);
         if (!self) return;
         TScriptValue* members = self->Members();
         // Every member of the receiver becomes integer 0; a receiver that is no object is left as
         // it is.
         for (uint32_t i = 0; i < self->MemberCount; ++i) SetInt(members[i], 0);
       }},
      {"TObject", 1,
       [&vm](TScriptValue& r, int32_t n) {
         // The integer becomes a host reference unchecked; only the natives that later take it as
         // argument 1 find out whether it names a live host object.
         SetHost(r, static_cast<uint32_t>(TNativeArgs(vm, r, n).Int(1)));
       }},
      {"native_is", 1,
       [&vm](TScriptValue& r, int32_t n) {
         const TRTTI* ancestor = TNativeArgs(vm, r, n).HostOrNull<TRTTI>(1);
         const TInstance* self = GetObject(r);
         // Answers 0 unless the receiver is an object and argument 1 is a live class descriptor
         // that IsSubclassOf accepts for the receiver's class.
         SetInt(r, self && ancestor && self->Class->IsSubclassOf(ancestor) ? 1 : 0);
       }},
      {"native_gc_mark", 1,
       [&vm](TScriptValue& r, int32_t n) {
         // Argument 1 is handed to the collector's marking as it stands.
         vm.Collector().MarkValue(TNativeArgs(vm, r, n).Cell(1));
       }},
      {"_n_refcount", 1,
       [&vm](TScriptValue& r, int32_t n) {
         const TInstance* inst =
             vm.InstanceFromHandle(static_cast<uint32_t>(TNativeArgs(vm, r, n).Int(1)));
         // A handle naming no object, or one whose count is not positive, answers 0.
         SetInt(r, inst && inst->RefCount > 0 ? inst->RefCount : 0);
       }},
      {"_n_objhandle", 1,
       [&vm](TScriptValue& r, int32_t n) {
         const TInstance* inst = TNativeArgs(vm, r, n).Object(1);
         SetInt(r, inst ? static_cast<int32_t>(inst->Handle) : 0);
       }},
      {"breakExec", 0,
       [&rs](TScriptValue&, int32_t) {
         rs.GlobalBudget = 0;
         // The global budget is always cleared; the current process's budget only while a process
         // runs.
         if (rs.CurrentProcess) rs.CurrentProcess->Budget = 0;
       }},
      {"currentFunc", 0,
       [&vm, &rs](TScriptValue& r, int32_t) {
         const TProcess* p = rs.CurrentProcess;
         if (!p || !p->Frame || !p->Frame->Function) return;  // main code: the receiver
         // Copied out before SetString overwrites r.
         const std::string name = p->Frame->Function->GetName();
         SetString(vm, r, name);
       },
       /*ReadsFrame=*/true},
      {"setMapPat", 0, nothing},
      {"rnd", 0,
       [this, &vm](TScriptValue& r, int32_t n) {
         const TNativeArgs args(vm, r, n);
         // With an argument the answer is an integer from RandomBelow; without one, a float from
         // RandomFraction.
         if (args.Has(1))
           SetInt(r, RandomBelow(random_, args.Int(1)));
         else
           SetFloat(r, RandomFraction(random_));
       }},
      {"sin", 1, guarded("sin", table(trig_.Sin))},
      {"cos", 1, guarded("cos", table(trig_.Cos))},
      {"angle", 2,
       guarded("angle",
               [](TScriptValue& r, const TNativeArgs& args) {
                 const double x = args.Float(1);
                 const double y = args.Float(2);
                 SetFloat(r, static_cast<float>(Angle(x, y)));
               })},
      {"dist", 2,
       [&vm](TScriptValue& r, int32_t n) {
         const TNativeArgs args(vm, r, n);
         const double x = args.Float(1);
         const double y = args.Float(2);
         // Computed in double and narrowed to float: dist(3, 4) gives 5.
         SetFloat(r, static_cast<float>(std::sqrt(x * x + y * y)));
       }},
      {"trunc", 1,
       [&vm](TScriptValue& r, int32_t n) {
         SetInt(r, TruncToInt(TNativeArgs(vm, r, n).Float(1)));
       }},
      {"floor", 1,
       [&vm](TScriptValue& r, int32_t n) {
         SetInt(r, FloorToInt(TNativeArgs(vm, r, n).Float(1)));
       }},
      {"valueOf", 1,
       [&vm, &tree](TScriptValue& r, int32_t n) {
         // ValueOfDigits reads the text with the tree's regular-expression helper; the value it
         // yields is then copied into the result.
         const TScriptValue value = ValueOfDigits(tree.RegExp(), TNativeArgs(vm, r, n).Str(1));
         CopyVal(r, value);
       }},
      {"_n_initResource", 1,
       [&vm, &tree](TScriptValue& r, int32_t n) {
         TResource* found = tree.Lookup(TNativeArgs(vm, r, n).Str(1));
         // ok starts true, so a name that finds no resource answers 1 as well; only an exception
         // from init answers 0.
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
      {"_n_getResource", 1,
       [&vm, &tree](TScriptValue& r, int32_t n) {
         TResource* found = tree.Lookup(TNativeArgs(vm, r, n).Str(1));
         // A missing resource answers 0.
         if (found)
           CopyVal(r, found->getObject());
         else
           SetInt(r, 0);
       }},
      {"_inspect", 0, nothing},
      {"_dynamicInspect", 0, nothing},
      // The player's own addition: the live object of an object handle (objectFromID), or
      // null when no object has that handle.
      {"_n_objectOf", 1,
       [&vm](TScriptValue& r, int32_t n) {
         const int32_t handle = TNativeArgs(vm, r, n).Int(1);
         TInstance* inst = vm.InstanceFromHandle(static_cast<uint32_t>(handle));
         // Unlike _n_refcount, an unknown or released handle answers null rather than 0, and an
         // instance without a class counts as unknown.
         if (inst && inst->RefCount > 0 && inst->Class)
           SetObject(r, inst);
         else
           SetNull(r);
       }},
  };
}

}  // namespace kelvo
