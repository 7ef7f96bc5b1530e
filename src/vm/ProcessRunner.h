#pragma once
// The script hooks of the object life cycle, run as processes: each call creates a process on
// the instance, runs it once with the standard budget and frees it; the destructor of an array
// does its work without one where no process could be seen (ListDestructor.h). Constructing
// one installs it as the machine's runner; destroying it uninstalls it.
#include "vm/ListDestructor.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

class TProcessRunner : public TScriptRunner {
 public:
  explicit TProcessRunner(TVirtualMachine& vm);
  ~TProcessRunner() override;
  TProcessRunner(const TProcessRunner&) = delete;
  TProcessRunner& operator=(const TProcessRunner&) = delete;

  void RunDestructor(TInstance& inst) override;
  void RunGcMark(TInstance& inst) override;

 private:
  // Errors of process creation are reported like errors inside the process.
  void RunHook(TInstance& inst, const char* method);
  TVirtualMachine& vm_;
  TListDestructor lists_;
};

}  // namespace kelvo
