/*
 * Raises the script errors of reference counting: releasing an empty object reference, and a count
 * that fell below zero.
 */
#include "values/ScriptValue.h"

#include "platform/ShiftJis.h"
#include "values/ScriptError.h"
#include "vm/Conversions.h"
#include "vm/Rtti.h"
#include "platform/Texts.h"

namespace kelvo {

void ThrowEmptyObjectRelease() { throw EScriptError(Say(TText::ReleaseOfNull)); }

void CountFellToZero(TInstance* inst) {
  inst->Class->NoteReusable(*inst);
  // The instance is noted reusable first; only a count of exactly -1 then raises.
  if (inst->RefCount != -1) return;
  throw EScriptError(
      Say(TText::CountBelowZero, ValToText(inst->Class->Vm(), UncountedObjectValue(inst))));
}

}  // namespace kelvo
