/*
 * Runs the destructor and gc_mark hooks of instances as short-lived processes on behalf of the
 * machine. Each hook is created, run once with the standard budget, and freed. Creation errors are
 * reported the same way run errors are. The destructor first gives the list destructor a chance to
 * handle the instance without a process.
 */
#include "vm/ProcessRunner.h"

#include "platform/Errors.h"
#include "vm/Process.h"

namespace kelvo {

TProcessRunner::TProcessRunner(TVirtualMachine& vm) : vm_(vm), lists_(vm) { vm_.SetRunner(this); }

TProcessRunner::~TProcessRunner() {
  // Uninstalls only while this runner is still the installed one.
  if (vm_.Runner() == this) vm_.SetRunner(nullptr);
}

void TProcessRunner::RunHook(TInstance& inst, const char* method) {
  TProcess* process = nullptr;
  try {
    process = CreateProcess(vm_, &inst, method);
  } catch (...) {
    ReportProcessError(vm_, CaughtErrorText());
    // When creation fails there is no process yet, so nothing has to be freed.
    return;
  }
  Run(process, TRunState::kStandardBudget);
  FreeProcess(process);
}

void TProcessRunner::RunDestructor(TInstance& inst) {
  // When the list destructor handles the instance, no process is created.
  if (lists_.TryRun(inst)) return;
  RunHook(inst, "destructor");
}

void TProcessRunner::RunGcMark(TInstance& inst) {
  TRunState& rs = vm_.RunState();
  const int32_t saved = rs.GlobalBudget;
  RunHook(inst, "gc_mark");
  // Restores the step allowance so that a gc_mark run does not use up the debugger's steps.
  rs.GlobalBudget = saved;
}

}  // namespace kelvo
