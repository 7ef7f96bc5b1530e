// classes.lang.Process: a host process that kernel code creates for a game object, runs
// once per step, suspends and ends. Argument 1 of every native but native_init is the process.
#include <string>

#include "natives/CoreNatives.h"
#include "vm/Collector.h"
#include "vm/Conversions.h"
#include "vm/Process.h"
#include "vm/RunState.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

namespace {

// The live process argument 1 names; a run-time error for anything else (a freed process
// included).
TProcess& ProcessArg(const TNativeArgs& args) { return args.Host<TProcess>(1); }

}  // namespace

TNativeBindings TCoreNatives::ProcessNatives() {
  TVirtualMachine& vm = Vm();
  return {
      {"native_init", 1,
       [this, &vm](TScriptValue& r, int32_t n) {
         const TNativeArgs args(vm, r, n);
         // Without a method name (or with an empty one) the process runs the main code.
         const std::string method = args.Str(2, std::string());
         TProcess* p = CreateProcess(vm, args.Object(1), method);
         processes_.insert(p->HostHandle());
         SetHost(r, p->HostHandle());
       }},
      {"native_exec", 1,
       [&vm](TScriptValue& r, int32_t n) {
         Run(&ProcessArg(TNativeArgs(vm, r, n)), TRunState::kStandardBudget);
       }},
      {"native_suspend", 1,
       [&vm](TScriptValue& r, int32_t n) { Suspend(&ProcessArg(TNativeArgs(vm, r, n))); }},
      {"native_halted", 1,
       [&vm](TScriptValue& r, int32_t n) {
         SetFloat(r, ProcessArg(TNativeArgs(vm, r, n)).Halted ? 1.0f : 0.0f);
       }},
      {"native_free", 1,
       [this, &vm](TScriptValue& r, int32_t n) {
         TProcess& p = ProcessArg(TNativeArgs(vm, r, n));
         // Only processes made here are freed here. The host's own processes (a snippet's,
         // a destructor's, the page's root) reach scripts through currentProcess(), but their
         // owners free them: freeing one is refused.
         if (processes_.erase(p.HostHandle()) == 0) return;
         // A process on the current call chain ends now, as kill() ends it; its record goes
         // when its run returns.
         FreeProcess(&p);
       }},
      {"native_kill", 1,
       [&vm](TScriptValue& r, int32_t n) { ReleaseStack(&ProcessArg(TNativeArgs(vm, r, n))); }},
      {"native_proc_mark", 1,
       [&vm](TScriptValue& r, int32_t n) {
         MarkProcess(vm.Collector(), &ProcessArg(TNativeArgs(vm, r, n)));
       }},
  };
}

}  // namespace kelvo
