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

// A program directory with a copy of the kernel, made once; its Temp keeps the compiled
// kernel classes for the later inputs.
const std::string& ProgramDir() {
  static const std::string dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvo-eval-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    std::filesystem::copy(KELVO_KERNEL_DIR, std::filesystem::path(pattern) / "kernel",
                          std::filesystem::copy_options::recursive);
    static const std::string remove = pattern;
    std::atexit([] { std::filesystem::remove_all(remove); });
    return kelvo::FromPosixPath(pattern);
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelvo;
  auto system = std::make_unique<TKelvoSystem>(ProgramDir());
  system->Messages.SetMessageBoxSink([](const std::string&) {});
  system->Messages.SetLogLineSink([](const std::string&) {});
  system->Diagnostics.SetPrintSink([](const std::string&) {});
  InstallNativeLibrary(*system);
  bootKernel(*system);  // the kernel is ours: a failure here is a fault, and aborts
  TAllowance allowance;
  system->Vm.RunState().DebugHook = &allowance;
  system->Vm.RunState().GlobalBudget = kSlice;
  system->Evaluator.EvalWith(std::string(reinterpret_cast<const char*>(data), size), true, "fuzz");
  system.reset();
  return 0;
}
