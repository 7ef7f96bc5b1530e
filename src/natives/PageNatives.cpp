#include "natives/PageNatives.h"

#include "resources/KelvoSystem.h"
#include "vm/Conversions.h"
#include "vm/Strings.h"

namespace kelvo {

TNativeBindings PageNatives(TKelvoSystem& system) {
  return {
      {"_n_open",
       [&system](TScriptValue& result, int32_t n) {
         if (n < 1) return;
         TPrjManager& projects = system.Projects;
         projects.requestOpen(ValToText(system.Vm, ArgAt(result, 1)), projects.DesignMode);
       }},
  };
}

TNativeBindings ProjectManagerNatives(TKelvoSystem& system) {
  return {
      {"_n_currentPageName",
       [&system](TScriptValue& result, int32_t) {
         SetString(system.Vm, result, system.Projects.currentPageName);
       }},
  };
}

}  // namespace kelvo
