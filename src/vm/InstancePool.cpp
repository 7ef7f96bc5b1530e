// The instance pool of a class: creating instances from reusable records, finalization,
// and the records' return to the counting allocator.
#include "platform/ShiftJis.h"
#include "values/ScriptError.h"
#include "values/ScriptValue.h"
#include "vm/Rtti.h"
#include "vm/Strings.h"
#include "vm/VirtualMachine.h"
#include "platform/Texts.h"

namespace kelvo {

TInstance* TRTTI::NewInstance() {
  if (!Compiled) throw EScriptError(Say(TText::ClassNotCompiledYet, IdentityText()));
  if (RecordSize < 0) {
    RecordSize = MemberNames.Count();
    HasPool = true;
  }
  ++InstantiationCount;
  SettleHandedOut();

  // The first reusable record from the start of the pool, found among the candidates.
  // Records kept over a reset have another layout and are never reused.
  TInstance* inst = nullptr;
  for (size_t index = ReuseCandidates.First();
       vm_.RecordReuseDeferred == 0 && index != TFirstFitBitmap::npos;
       index = ReuseCandidates.First()) {
    TInstance* candidate = Instances[index];
    if (candidate->RefCount <= 0 && candidate->MemberCount == static_cast<uint32_t>(RecordSize)) {
      inst = candidate;
      break;
    }
    ReuseCandidates.Reset(index);
  }
  if (!inst) inst = AppendRecord();
  // An unreferenced instance that was never finalized is finalized now, at its reuse. When
  // its destructor stores it somewhere, it lives on there, and a new record is taken (never
  // another reusable one: destructors that keep bringing each other back must not loop).
  if (inst->RefCount == 0 && !DestroyInstance(*inst)) inst = AppendRecord();

  // Handed out unreferenced: reusable until its creator stores it, which is the common case,
  // so it is not a candidate until the next NewInstance finds it unreferenced still. (A
  // destructor run above may have handed out a record of its own.)
  inst->RefCount = 0;
  ReuseCandidates.Reset(inst->PoolIndex);
  SettleHandedOut();
  HandedOut = inst;
  inst->Mark = 0;
  inst->Class = this;
  TScriptValue* members = inst->Members();
  for (uint32_t i = 0; i < inst->MemberCount; ++i) ClearCell(members[i]);
  ++vm_.LiveInstanceCount;
  return inst;
}

TInstance* TRTTI::AppendRecord() {
  const size_t bytes = sizeof(TInstance) + sizeof(TScriptValue) * static_cast<size_t>(RecordSize);
  auto* inst = static_cast<TInstance*>(vm_.Allocator().Alloc(bytes));
  inst->Handle = vm_.InstanceHandles().Add(inst);
  if (inst->Handle == 0) {
    vm_.Allocator().Free(inst);
    throw EScriptError(Say(TText::TooManyObjects));
  }
  inst->Class = this;
  inst->MemberCount = static_cast<uint32_t>(RecordSize);
  inst->RefCount = -1;
  inst->PoolIndex = static_cast<uint32_t>(Instances.size());
  Instances.push_back(inst);
  ReuseCandidates.Grow(Instances.size());
  return inst;
}

bool TRTTI::DestroyInstance(TInstance& inst) {
  if (DestructorOf() && vm_.Runner()) {
    const int32_t held = inst.RefCount;
    vm_.Runner()->RunDestructor(inst);
    // The destructor stored `this` somewhere: the object is held again and stays as it is.
    if (inst.RefCount > held) return false;
  }
  if (this == vm_.StringClass()) FreeOwnBody(vm_, inst);
  TScriptValue* members = inst.Members();
  for (uint32_t slot = 0; slot < inst.MemberCount; ++slot) {
    try {
      Release(members[slot]);
    } catch (...) {
      // The log line names the member whose release failed; the release's own message is
      // not shown, and the members after it are not released.
      vm_.Diagnostics().ReportError(
          "Decref failed at " + Name + "." + MemberNames.NameAt(static_cast<int32_t>(slot)), false);
      break;
    }
  }
  inst.RefCount = -1;
  NoteReusable(inst);
  --vm_.LiveInstanceCount;
  return true;
}

void TRTTI::ForgetValues() {
  for (size_t i = 0; i < Instances.size(); ++i)
    if (Instances[i]->RefCount >= 0) DestroyInstance(*Instances[i]);
}

void TRTTI::FreeRecord(TInstance* inst) {
  vm_.InstanceHandles().Remove(inst->Handle);
  vm_.Allocator().Free(inst);
}

}  // namespace kelvo
