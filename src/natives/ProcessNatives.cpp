// classes.lang.Process: a host process that kernel code creates for a game object, runs
// once per step, suspends and ends. Argument 1 of every native but native_init is the process.
#include <string>

#include "natives/CoreNatives.h"
#include "vm/Collector.h"
#include "vm/Conversions.h"
#include "vm/HostAccess.h"
#include "vm/Process.h"
#include "vm/RunState.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

namespace {

// The live process argument 1 names; a run-time error for anything else (a freed process
// included).
TProcess& ProcessArg(const TVirtualMachine& vm, TScriptValue& r) {
  return HostCast<TProcess>(vm, ArgAt(r, 1));
}

}  // namespace

TNativeBindings TCoreNatives::ProcessNatives() {
  TVirtualMachine& vm = Vm();
  return {
      {"native_init",
       [this, &vm](TScriptValue& r, int32_t n) {
         if (n < 1) return;
         // Without a method name (or with an empty one) the process runs the main code.
         const std::string method = n >= 2 ? ValToText(vm, ArgAt(r, 2)) : std::string();
         TProcess* p = CreateProcess(vm, GetObject(ArgAt(r, 1)), method);
         processes_.insert(p->HostHandle());
         SetHost(r, p->HostHandle());
       }},
      {"native_exec",
       [&vm](TScriptValue& r, int32_t n) {
         if (n >= 1) Run(&ProcessArg(vm, r), TRunState::kStandardBudget);
       }},
      {"native_suspend",
       [&vm](TScriptValue& r, int32_t n) {
         if (n >= 1) Suspend(&ProcessArg(vm, r));
       }},
      {"native_halted",
       [&vm](TScriptValue& r, int32_t n) {
         if (n >= 1) SetFloat(r, ProcessArg(vm, r).Halted ? 1.0f : 0.0f);
       }},
      {"native_free",
       [this, &vm](TScriptValue& r, int32_t n) {
         if (n < 1) return;
         TProcess& p = ProcessArg(vm, r);
         // Only processes made here are freed here. The host's own processes (a snippet's,
         // a destructor's, the page's root) reach scripts through currentProcess(), but their
         // owners free them: freeing one is refused.
         if (processes_.erase(p.HostHandle()) == 0) return;
         // A process on the current call chain ends now, as kill() ends it; its record goes
         // when its run returns.
         FreeProcess(&p);
       }},
      {"native_kill",
       [&vm](TScriptValue& r, int32_t n) {
         if (n >= 1) ReleaseStack(&ProcessArg(vm, r));
       }},
      {"native_proc_mark",
       [&vm](TScriptValue& r, int32_t n) {
         if (n >= 1) MarkProcess(vm.Collector(), &ProcessArg(vm, r));
       }},
  };
}

}  // namespace kelvo
