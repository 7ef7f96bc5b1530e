/*
 * Builds the run-time error for a cell that holds no live host object of the wanted kind.
 */
#include "vm/HostAccess.h"

#include <string>

#include "platform/ShiftJis.h"
#include "values/ScriptError.h"
#include "vm/Conversions.h"
#include "vm/VirtualMachine.h"
#include "platform/Texts.h"

namespace kelvo {

void ThrowNotHost(const TVirtualMachine& vm, const TScriptValue& v, THostKind kind) {
  if (v.Tag != vkHost) throw EScriptError(Say(TText::NotHostObject, ValToText(vm, v)));
  // A host cell whose handle finds nothing reports the handle's number; otherwise the object lives
  // but has another kind.
  THostObject* host = vm.Hosts().Find(v.Host);
  if (!host) throw EScriptError(Say(TText::InvalidHostReference, std::to_string(v.Host)));
  throw EScriptError(Say(TText::WrongHostKind, host->HostClassName(), HostKindName(kind)));
}

}  // namespace kelvo
