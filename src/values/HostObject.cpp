/*
 * Ties host objects to handles in THostRegistry's table. Each object registers itself on
 * construction and unregisters on destruction. The registry deletes only the objects in owned_,
 * either through Free or in its own destructor.
 */
#include "values/HostObject.h"

#include <vector>

#include "platform/ShiftJis.h"
#include "vm/ScriptError.h"

namespace kelvo {

const char* HostKindName(THostKind kind) {
  switch (kind) {
    case THostKind::Class: return "TRTTI";
    case THostKind::Function: return "TFunction";
    case THostKind::Process: return "TProcess";
    case THostKind::String: return "TfString";
    case THostKind::ElementList: return "TList";
    case THostKind::Resource: return "TResource";
    case THostKind::Hashtable: return "TAbstractHashtable";
    case THostKind::Other: return "TObject";
  }
  return "TObject";
}

THostObject::THostObject(THostRegistry& registry, THostKind kind)
    : registry_(registry), handle_(registry.Register(this)), kind_(kind) {}

THostObject::~THostObject() { registry_.Unregister(this, handle_); }

uint32_t THostRegistry::Register(THostObject* object) {
  uint32_t handle = table_.Add(object);
  // A zero handle means the table is full; the throw leaves the object unconstructed, so there is
  // nothing to unregister.
  if (handle == 0) throw EScriptError(SJ("ホストオブジェクトが多すぎます"));
  return handle;
}

void THostRegistry::Unregister(THostObject* object, uint32_t handle) {
  table_.Remove(handle);
  // Erasing from owned_ keeps Free and the registry's destructor from deleting the object a second
  // time.
  owned_.erase(object);
}

void THostRegistry::Free(uint32_t handle) {
  THostObject* object = table_.Find(handle);
  if (object && owned_.count(object)) delete object;  // its destructor unregisters it
}

THostRegistry::~THostRegistry() {
  std::unordered_set<THostObject*> owned;
  // Each deleted object's destructor calls Unregister, which erases from owned_. Walking a
  // swapped-out copy keeps those erases off the set being iterated.
  owned.swap(owned_);
  // Objects that hold counted cells (element lists, tables, processes) release them into
  // instance records, which their classes own: classes go last.
  std::vector<THostObject*> classes;
  for (THostObject* object : owned) {
    if (object->HostKind() == THostKind::Class)
      classes.push_back(object);
    else
      delete object;
  }
  for (THostObject* object : classes) delete object;
}

}  // namespace kelvo
