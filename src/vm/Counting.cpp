#include "values/ScriptValue.h"

#include "platform/ShiftJis.h"
#include "values/ScriptError.h"
#include "vm/Conversions.h"
#include "vm/Rtti.h"

namespace kelvo {

void ThrowEmptyObjectRelease() { throw EScriptError("null" + SJ(":どうやってきたの？")); }

void CountFellToZero(TInstance* inst) {
  inst->Class->NoteReusable(*inst);
  if (inst->RefCount != -1) return;
  throw EScriptError(ValToText(inst->Class->Vm(), UncountedObjectValue(inst)) +
                     SJ(":参照カウントが負になりました"));
}

}  // namespace kelvo
