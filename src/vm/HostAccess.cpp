#include "vm/HostAccess.h"

#include <string>

#include "platform/ShiftJis.h"
#include "values/ScriptError.h"
#include "vm/Conversions.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

void ThrowNotHost(const TVirtualMachine& vm, const TScriptValue& v, THostKind kind) {
  if (v.Tag != vkHost) throw EScriptError(ValToText(vm, v) + SJ("はホストオブジェクトではありません"));
  THostObject* host = vm.Hosts().Find(v.Host);
  if (!host) throw EScriptError(SJ("ホスト参照") + std::to_string(v.Host) + SJ("は無効です"));
  throw EScriptError(host->HostClassName() + SJ("は") + HostKindName(kind) + SJ("ではありません"));
}

}  // namespace kelvo
