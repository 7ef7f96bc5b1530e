#include "vm/ListDestructor.h"

#include "vm/ElementList.h"
#include "vm/ExecForm.h"
#include "vm/Function.h"
#include "vm/HostAccess.h"
#include "vm/Rtti.h"

namespace kelvo {

TListDestructor::TListDestructor(TVirtualMachine& vm)
    : vm_(vm), freeSymbol_(vm.Symbols().SymbolOf("native_free")) {}

bool TListDestructor::TryRun(TInstance& inst) {
  const TRunState& rs = vm_.RunState();
  if (rs.GlobalBudget != TRunState::kStandardBudget || rs.RunNesting >= TRunState::kMaxRunNesting)
    return false;
  const TNormalFunction* destructor = AsBytecode(inst.Class->DestructorOf());
  if (!destructor || !destructor->Code) return false;
  // The form is there once the destructor has run as a process (the code checked, the form
  // built); a block changed since has none until it runs again.
  const TCodeBlock& code = *destructor->Code;
  if (code.CheckState != TCodeBlock::TCheckState::Sound || !code.Exec) return false;
  const TMemberFree& shape = code.Exec->MemberFree;
  const TNativeFunction* native = shape.Native;
  if (!native || native->OwnerClass != rs.ArrayClass || native->Name != freeSymbol_ ||
      static_cast<uint32_t>(shape.Slot) >= inst.MemberCount)
    return false;
  if (native != boundFree_) {
    if (!native->Bound()) return false;  // the process reports the missing callback
    boundFree_ = native;
  }

  // A full registry refuses the process, which reports that.
  THostRegistry& hosts = vm_.Hosts();
  if (!hosts.HasRoom()) return false;

  TScriptValue& member = inst.Members()[shape.Slot];
  TElementList* list = nullptr;
  if (member.Tag != vkNull) {
    list = HostIf<TElementList>(hosts, member);
    if (!list || !list->ReleaseWhileSound()) return false;
  }
  // The process would be made before the native frees the list, and freed after.
  const uint32_t processHandle = hosts.Borrow();
  // Withdrawing the empty list leaves the registry as freeing it would; it is kept for the
  // next array.
  if (list && hosts.Withdraw(*list)) vm_.ElementLists().Keep(list);
  hosts.GiveBack(processHandle);
  ClearCell(member);  // a host reference or null: nothing to release
  return true;
}

}  // namespace kelvo
