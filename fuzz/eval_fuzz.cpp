// Scripts as `kelvo eval` runs them: a fresh system on a program directory with the kernel,
// its native library, the boot, the evaluation of the input as a snippet, and the teardown of
// the whole system with whatever the script left behind. Any input must end in a clean run,
// a compile error or a run-time error, never in a fault.
//
// Scripts may loop forever, which the player allows; here every run of every process spends
// from one allowance of instructions, and once it is spent each run ends with an error.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "FuzzSystem.h"
#include "natives/NativeLibrary.h"
#include "platform/Files.h"
#include "resources/Boot.h"
#include "resources/KelvoSystem.h"
#include "values/ScriptError.h"
#include "vm/Process.h"

namespace {

constexpr int32_t kSlice = 100000;  // instructions between two stops of the allowance
constexpr int kSlices = 20;         // stops before every run is ended

// The debugger's stop hook, used as a watchdog.
class TAllowance : public kelvo::TDebugStopHook {
 public:
  void Stopped(kelvo::TVirtualMachine& vm, kelvo::TProcess&) override {
    if (++stops_ > kSlices) throw kelvo::EScriptError("instruction allowance spent");
    vm.RunState().GlobalBudget = kSlice;
  }

 private:
  int stops_ = 0;
};

const std::string& ProgramDir() {
  static const std::string dir =
      kelvo::FromPosixPath(kelvo::fuzz::NewProgramDir("kelvo-eval-fuzz"));
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelvo;
  auto system = fuzz::NewBootedSystem(ProgramDir());
  TAllowance allowance;
  system->Vm.RunState().DebugHook = &allowance;
  system->Vm.RunState().GlobalBudget = kSlice;
  system->Evaluator.EvalWith(std::string(reinterpret_cast<const char*>(data), size), true, "fuzz");
  system.reset();
  return 0;
}
