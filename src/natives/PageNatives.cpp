/*
 * Page and ProjectManager natives that pass a script's request on to the system's project manager
 * or read its current page name.
 */
#include "natives/PageNatives.h"

#include "resources/KelvoSystem.h"
#include "vm/Conversions.h"
#include "vm/Strings.h"

namespace kelvo {

TNativeBindings PageNatives(TKelvoSystem& system) {
  return {
      {"_n_open", 1,
       [&system](TScriptValue& result, int32_t n) {
         TPrjManager& projects = system.Projects;
         // The page opens in the design mode currently set, passed along unchanged.
         projects.requestOpen(TNativeArgs(system.Vm, result, n).Str(1), projects.DesignMode);
       }},
  };
}

TNativeBindings ProjectManagerNatives(TKelvoSystem& system) {
  return {
      {"_n_currentPageName", 0,
       [&system](TScriptValue& result, int32_t) {
         SetString(system.Vm, result, system.Projects.currentPageName);
       }},
  };
}

}  // namespace kelvo
