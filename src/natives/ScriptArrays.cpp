#include "natives/ScriptArrays.h"

#include <memory>

#include "resources/Globals.h"
#include "resources/ResourceTree.h"
#include "vm/ElementList.h"
#include "vm/RunState.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

void AnswerArray(TResourceTree& tree, const std::vector<TScriptValue>& values,
                 TScriptValue& result) {
  TVirtualMachine& vm = tree.Vm();
  TScriptValue* listGlobal = GlobalCell(tree, globals::kWrap1);
  TScriptValue* arrayGlobal = GlobalCell(tree, globals::kWrap2);
  if (!listGlobal || !arrayGlobal) {
    SetNull(result);
    return;
  }
  auto* list = vm.Hosts().Adopt(
      std::make_unique<TElementList>(vm.Hosts(), vm.RunState().LiveListCells));
  for (const TScriptValue& value : values) list->Add(value);
  SetHost(*listGlobal, list->HostHandle());
  // $_2 is cleared first so that a snippet that fails cannot pass off an earlier array as
  // this one.
  SetNull(*arrayGlobal);
  tree.Eval("$_2=new Array();$_2._setBody($_1);");
  CopyVal(result, GlobalCell(tree, globals::kWrap2));
}

}  // namespace kelvo
