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

inline bool TRTTI::HasDestructor() { return !NoDestructor && DestructorOf() && vm_.Runner(); }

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
  if (inst && inst->RefCount == 0 && !HasDestructor()) {
    // An unreferenced instance that was never finalized, of a class without a destructor:
    // nothing runs a script, so it is finalized and handed out again in place, without
    // passing through the free state (count -1, a candidate, one object fewer). Its count
    // stays 0 and its members come back null. A string's record, made and dropped for every
    // join, has a path of its own.
    if (this != vm_.StringClass() || !FinalizeStringInPlace(vm_, *inst))
      ReleaseMembers(*inst, true);
    ReuseCandidates.Reset(inst->PoolIndex);
    HandedOut = inst;
    inst->Mark = 0;  // a record made during a collection may be marked and never swept
    return inst;
  }
  if (!inst) {
    inst = AppendRecord();
  } else if (inst->RefCount == 0 && !DestroyInstance(*inst)) {
    // Finalized now, at its reuse, its destructor stored it somewhere: it lives on there,
    // and a new record is taken (never another reusable one: destructors that keep bringing
    // each other back must not loop).
    inst = AppendRecord();
  }

  // Handed out unreferenced: reusable until its creator stores it, which is the common case,
  // so it is not a candidate until the next NewInstance finds it unreferenced still. (A
  // destructor run above may have handed out a record of its own.) A free record may hold
  // the cells of an instance never finalized (a count taken below 0 by a faulty release).
  inst->RefCount = 0;
  ReuseCandidates.Reset(inst->PoolIndex);
  SettleHandedOut();
  HandedOut = inst;
  inst->Mark = 0;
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
  if (HasDestructor()) {
    const int32_t held = inst.RefCount;
    vm_.Runner()->RunDestructor(inst);
    // The destructor stored `this` somewhere: the object is held again and stays as it is.
    if (inst.RefCount > held) return false;
  }
  ReleaseMembers(inst, false);
  inst.RefCount = -1;
  NoteReusable(inst);
  --vm_.LiveInstanceCount;
  return true;
}

void TRTTI::ReleaseMembers(TInstance& inst, bool leaveNull) {
  if (this == vm_.StringClass()) FreeOwnBody(vm_, inst);
  TScriptValue* members = inst.Members();
  for (uint32_t slot = 0; slot < inst.MemberCount; ++slot) {
    const TScriptValue held = members[slot];
    if (leaveNull) ClearCell(members[slot]);
    try {
      Release(held);
    } catch (...) {
      // The log line names the member whose release failed; the release's own message is
      // not shown, and the members after it are not released.
      vm_.Diagnostics().ReportError(
          "Decref failed at " + Name + "." + MemberNames.NameAt(static_cast<int32_t>(slot)), false);
      if (leaveNull)
        while (++slot < inst.MemberCount) ClearCell(members[slot]);
      break;
    }
  }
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
