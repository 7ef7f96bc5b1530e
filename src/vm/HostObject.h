#pragma once
// Host objects reach scripts only as vkHost cells holding a registry handle. Every host object
// registers itself when it is made and unregisters when it is destroyed, so a handle of a
// freed object, or an integer turned into a host reference, is never taken for a live object;
// its kind is checked wherever a host value is used.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "values/HandleTable.h"
#include "values/ScriptValue.h"

namespace kelvo {

enum class THostKind : uint8_t {
  Class,         // TRTTI
  Function,      // TFunction and its kinds
  Process,       // TProcess
  String,        // TfString, the body of a string object
  ElementList,   // the element list of an array
  Resource,      // TResource and its kinds (a class resource's class is a Class)
  Hashtable,     // TAbstractHashtable and its kinds, the tables of the HashTable classes
  InputStream,   // TBufferedInputStream: FileReader and ResourceReader
  OutputStream,  // TBufferedOutputStream: FileWriter and ResourceWriter
  MemoryCard,    // TMemCard
  BinaryOutput,  // TBinaryOutputStream: BinWriter
  BinaryInput,   // TBinaryInputStream: BinReader
  Element,       // a markup element (TSGML) handed to scripts: the CMML class
  Other,         // host objects of the native library without a kind of their own
};

// The class name a kind of host object goes by in messages ("TProcess").
const char* HostKindName(THostKind kind);

class THostRegistry;

class THostObject {
 public:
  THostObject(THostRegistry& registry, THostKind kind);
  virtual ~THostObject();
  THostObject(const THostObject&) = delete;
  THostObject& operator=(const THostObject&) = delete;

  THostKind HostKind() const { return kind_; }
  uint32_t HostHandle() const { return handle_; }
  // Registers an object taken out with THostRegistry::Withdraw again, under a new handle,
  // owned by the registry again. Only for withdrawn objects.
  void Readmit();
  // The name of the host object's class, the text form of a vkHost cell ("TProcess").
  virtual std::string HostClassName() const = 0;
  // Calls `visit` for each value the object holds for scripts (an array's elements, a
  // table's keys and values, a process's stack), so that the collector marks them through
  // whatever reaches the object; most host objects hold none.
  virtual void ForEachHeldValue(const std::function<void(const TScriptValue&)>& visit) const {}
  // The collection that last marked what the object holds (the collector's own note).
  uint32_t HeldMark = 0;

 private:
  friend class THostRegistry;
  THostRegistry& registry_;
  uint32_t handle_;
  THostKind kind_;
  bool owned_ = false;  // the registry destroys it (Adopt)
};

class THostRegistry {
 public:
  THostRegistry() = default;
  // Destroys the objects the registry owns. Objects it does not own must be gone by then.
  ~THostRegistry();
  THostRegistry(const THostRegistry&) = delete;
  THostRegistry& operator=(const THostRegistry&) = delete;

  // The live object of a handle, or nullptr.
  THostObject* Find(uint32_t handle) const { return table_.Find(handle); }
  size_t Live() const { return table_.Live(); }

  // Hands ownership of a registered object to the registry; returns it.
  template <class T>
  T* Adopt(std::unique_ptr<T> object) {
    T* raw = object.release();
    static_cast<THostObject*>(raw)->owned_ = true;
    return raw;
  }
  // Destroys an owned object. Nothing when the handle is not live or not owned.
  void Free(uint32_t handle);
  // For a process that exits right after: destroys the owned objects that hold something
  // outside the process's memory (files being written, cards, the native library's own
  // objects) as the destructor would, and leaves classes, functions, strings, element lists,
  // tables, processes, resources and markup elements, which hold only memory, to the exit.
  // The registry stays consistent: its destructor would still free what is left.
  void CloseForExit();
  // Takes a live object (one Find has just answered) out of the registry without destroying
  // it: its handle finds nothing from now on, and the caller owns the object (to keep it for
  // reuse). False, and nothing changes, when the registry does not own it.
  bool Withdraw(THostObject& object) {
    if (!object.owned_) return false;
    table_.RemoveLive(object.handle_);
    object.handle_ = 0;  // finds nothing, so destroying it unregisters nothing
    object.owned_ = false;
    return true;
  }
  // A handle taken for a moment, as a host object made and destroyed around other changes of
  // the registry would take one: its slot is out of the free ring until GiveBack, which
  // returns it with a new generation. Work that once made such an object (a process) and now
  // does without it leaves the handles handed out later as they were; scripts see them in the
  // order of hash tables keyed by host references. Only when HasRoom.
  bool HasRoom() const { return table_.HasRoom(); }
  uint32_t Borrow() { return table_.Add(nullptr); }
  void GiveBack(uint32_t handle) { table_.RemoveLive(handle); }

 private:
  friend class THostObject;
  uint32_t Register(THostObject* object) {
    const uint32_t handle = table_.Add(object);
    if (handle == 0) ThrowTooManyObjects();
    return handle;
  }
  [[noreturn]] static void ThrowTooManyObjects();
  void Unregister(uint32_t handle) { table_.Remove(handle); }

  THandleTable<THostObject, 9> table_;
};

inline void THostObject::Readmit() {
  handle_ = registry_.Register(this);
  owned_ = true;
}

}  // namespace kelvo
