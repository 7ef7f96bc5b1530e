/*
 * Makes a fresh class in the virtual machine, compiles the source into it with the observer
 * attached, lets the caller inspect it, then destroys it again.
 */
#include "resources/TrialCompile.h"

#include <exception>

#include "compiler/CompileDriver.h"
#include "resources/KelvoSystem.h"
#include "vm/Rtti.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

bool TrialCompile(TKelvoSystem& system, const TTrialClass& trial, std::string_view source,
                  TCompileObserver* observer, const std::function<void(const TRTTI&)>& inspect) {
  TRTTI* cls = system.Vm.NewClass(trial.Name, trial.FullName);
  // The guard's destructor detaches the observer and destroys the class on every way out, even
  // when compiling or `inspect` throws.
  struct TGo {
    TKelvoSystem& system;
    TRTTI* cls;
    ~TGo() {
      system.Driver.Observer = nullptr;
      try {
        system.Vm.DestroyClass(cls);
      } catch (const std::exception&) {
        // Nothing made an object of it; should something still hold one, the class stays.
      }
    }
  } go{system, cls};
  system.Driver.Observer = observer;
  system.Driver.CompileClass(*cls, source, trial.Report, trial.File, trial.DefaultParent);
  system.Driver.Observer = nullptr;
  if (inspect) inspect(*cls);
  return cls->Compiled;
}

}  // namespace kelvo
