/*
 * Names host kinds for messages and ties each host object's lifetime to a registry handle. The
 * constructor registers the object and the destructor unregisters it. Only objects marked owned by
 * Adopt are ever deleted by the registry, whether through Free, CloseForExit or its destructor.
 * Each destroying pass first gathers the objects from the table and deletes them after the walk.
 */
#include "vm/HostObject.h"

#include <vector>

#include "platform/ShiftJis.h"
#include "values/ScriptError.h"
#include "platform/Texts.h"

namespace kelvo {

const char* HostKindName(THostKind kind) {
  switch (kind) {
    case THostKind::Class:
      return "TRTTI";
    case THostKind::Function:
      return "TFunction";
    case THostKind::Process:
      return "TProcess";
    case THostKind::String:
      return "TfString";
    case THostKind::ElementList:
      return "TList";
    case THostKind::Resource:
      return "TResource";
    case THostKind::Hashtable:
      return "TAbstractHashtable";
    case THostKind::InputStream:
      return "TBufferedInputStream";
    case THostKind::OutputStream:
      return "TBufferedOutputStream";
    case THostKind::MemoryCard:
      return "TMemCard";
    case THostKind::BinaryOutput:
      return "TBinaryOutputStream";
    case THostKind::BinaryInput:
      return "TBinaryInputStream";
    case THostKind::Element:
      return "TSGML";
    case THostKind::Other:
      return "TObject";
  }
  return "TObject";
}

// Register raises when the table has no room, so the object's construction fails and no handle
// stays taken.
THostObject::THostObject(THostRegistry& registry, THostKind kind)
    : registry_(registry), handle_(registry.Register(this)), kind_(kind) {}

THostObject::~THostObject() { registry_.Unregister(handle_); }

void THostRegistry::ThrowTooManyObjects() { throw EScriptError(Say(TText::TooManyHostObjects)); }

// A stale handle, or one of an object the registry does not own (never adopted, or withdrawn), is
// left alone.
void THostRegistry::Free(uint32_t handle) {
  THostObject* object = table_.Find(handle);
  if (object && object->owned_) delete object;  // its destructor unregisters it
}

void THostRegistry::CloseForExit() {
  std::vector<THostObject*> closing;
  // Objects are gathered first and deleted after the walk, since each destructor removes its own
  // entry from table_.
  table_.ForEach([&](THostObject* object) {
    if (!object->owned_) return;
    // Memory-only kinds return without being gathered; only the stream, card and Other kinds are
    // deleted here.
    switch (object->HostKind()) {
      case THostKind::Class:
      case THostKind::Function:
      case THostKind::String:
      case THostKind::ElementList:
      case THostKind::Hashtable:
      case THostKind::Process:
      case THostKind::Resource:
      case THostKind::Element:
        return;
      case THostKind::InputStream:
      case THostKind::OutputStream:
      case THostKind::MemoryCard:
      case THostKind::BinaryOutput:
      case THostKind::BinaryInput:
      case THostKind::Other:
        closing.push_back(object);
        return;
    }
  });
  // Their destructors may release cells into records: the classes that own those stay.
  for (THostObject* object : closing) delete object;  // each unregisters itself
}

THostRegistry::~THostRegistry() {
  // Objects that hold counted cells (element lists, tables, processes) release them into
  // instance records, which their classes own: classes go last.
  std::vector<THostObject*> others;
  std::vector<THostObject*> classes;
  // Unowned objects are skipped: they must already be gone, as the header requires.
  table_.ForEach([&](THostObject* object) {
    if (!object->owned_) return;
    object->owned_ = false;  // from here on only this destructor deletes it
    (object->HostKind() == THostKind::Class ? classes : others).push_back(object);
  });
  for (THostObject* object : others) delete object;
  for (THostObject* object : classes) delete object;
}

}  // namespace kelvo
