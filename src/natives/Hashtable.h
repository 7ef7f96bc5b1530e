#pragma once
// The tables behind the kernel's HashTable classes: 32 buckets that never grow, each a list of
// entries in insertion order, and one iteration position. An entry's key and value are counted
// copies. The two kinds differ in how a key is hashed and when two keys are the same:
// THashtable compares by value (strings by their text), TLightHashtable by the cell itself.
//
// Scripts hold a table as a vkHost cell; the host registry owns it until _n_destroy.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "values/ScriptValue.h"
#include "vm/HostObject.h"

namespace kelvo {

class TCollector;
class TVirtualMachine;

class TAbstractHashtable : public THostObject {
 public:
  static constexpr THostKind kHostKind = THostKind::Hashtable;
  static constexpr int32_t kBucketCount = 32;
  // Hashes are 30 bits; the top 5 of them pick the bucket.
  static constexpr uint32_t kHashMask = (uint32_t(1) << 30) - 1;
  static constexpr uint32_t kBucketSpan = (uint32_t(1) << 30) / kBucketCount;

  struct TEntry {
    TScriptValue Key;
    TScriptValue Value;
  };

  explicit TAbstractHashtable(THostRegistry& registry) : THostObject(registry, kHostKind) {}
  // Releases every key and value.
  ~TAbstractHashtable() override;

  virtual uint32_t Hash(const TScriptValue& key) const = 0;
  virtual bool KeysEqual(const TScriptValue& entryKey, const TScriptValue& key) const = 0;

  // The hash of any cell by its tag and 32-bit payload.
  static uint32_t CellHash(const TScriptValue& key);
  // The 32-bit payload a cell is hashed and compared by: the integer, the float's bits, the
  // object handle, the host handle; null is 0.
  static uint32_t Payload32(const TScriptValue& key);
  int32_t BucketOf(const TScriptValue& key) const {
    return static_cast<int32_t>(Hash(key) / kBucketSpan);
  }

  // The entry of the key, searched in the key's bucket only, or nullptr. Lookups leave the
  // iteration position alone, so an iteration that looks keys up still sees every entry once.
  TEntry* Find(const TScriptValue& key);
  // Stores counted copies into the key's entry, appending a new entry to the end of the key's
  // bucket when there is none.
  void Put(const TScriptValue& key, const TScriptValue& value);
  size_t Size() const;

  // Iteration: StartFind goes to the first entry; NextKey answers the key the position stands
  // on (nullptr when none) and moves on.
  void StartFind();
  bool HasNext() const;
  const TScriptValue* NextKey();

  // Every key and value cell, bucket by bucket in insertion order.
  void ForEachCell(const std::function<void(const TScriptValue&)>& visit) const;
  void ForEachHeldValue(const std::function<void(const TScriptValue&)>& visit) const override {
    ForEachCell(visit);
  }
  // Releases and drops every entry; the first release error is raised after all are gone.
  void Clear();

  int32_t BucketIndex = 0;
  int32_t EntryIndex = -1;

 private:
  void Advance();

  std::array<std::vector<TEntry>, kBucketCount> buckets_;
};

class THashtable : public TAbstractHashtable {
 public:
  THashtable(THostRegistry& registry, const TVirtualMachine& vm)
      : TAbstractHashtable(registry), vm_(vm) {}
  std::string HostClassName() const override { return "THashtable"; }

  // A string hashes by a sum over its bytes, so the order of the bytes does not matter;
  // every other key by the cell.
  uint32_t Hash(const TScriptValue& key) const override;
  // Equal when ValCompare answers 0: strings by text, numbers by value, objects by identity.
  bool KeysEqual(const TScriptValue& entryKey, const TScriptValue& key) const override;

 private:
  const TVirtualMachine& vm_;
};

class TLightHashtable : public TAbstractHashtable {
 public:
  explicit TLightHashtable(THostRegistry& registry) : TAbstractHashtable(registry) {}
  std::string HostClassName() const override { return "TLightHashtable"; }

  uint32_t Hash(const TScriptValue& key) const override { return CellHash(key); }
  // Equal when tag and payload are equal: the very same object, the same number of one kind.
  bool KeysEqual(const TScriptValue& entryKey, const TScriptValue& key) const override;
};

}  // namespace kelvo
