#include "natives/Hashtable.h"

#include <cstring>
#include <exception>

#include "vm/Arithmetic.h"
#include "vm/Strings.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

namespace {
constexpr uint32_t kTagFactor = 70009;
constexpr uint32_t kPayloadFactor = 7000009;
constexpr uint32_t kScramble = 48828125;
}  // namespace

TAbstractHashtable::~TAbstractHashtable() {
  try {
    Clear();
  } catch (const std::exception&) {
    // A count that fell below zero has been reported where it was raised; the entries are
    // gone either way.
  }
}

uint32_t TAbstractHashtable::Payload32(const TScriptValue& key) {
  switch (key.Tag) {
    case vkInt: return static_cast<uint32_t>(key.Int);
    case vkFloat: {
      uint32_t bits;
      std::memcpy(&bits, &key.Float, sizeof bits);
      return bits;
    }
    case vkObject: return key.Object ? key.Object->Handle : 0;
    case vkHost: return key.Host;
    case vkRef: return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key.Ref));
    default: return 0;
  }
}

uint32_t TAbstractHashtable::CellHash(const TScriptValue& key) {
  uint32_t h = uint32_t(key.Tag) * kTagFactor + Payload32(key) * kPayloadFactor;
  return (h * kScramble) & kHashMask;
}

TAbstractHashtable::TEntry* TAbstractHashtable::Find(const TScriptValue& key) {
  for (TEntry& e : buckets_[BucketOf(key)])
    if (KeysEqual(e.Key, key)) return &e;
  return nullptr;
}

void TAbstractHashtable::Put(const TScriptValue& key, const TScriptValue& value) {
  TEntry* e = Find(key);
  if (!e) {
    std::vector<TEntry>& bucket = buckets_[BucketOf(key)];
    bucket.push_back(TEntry{});
    e = &bucket.back();
  }
  CopyVal(e->Key, key);
  CopyVal(e->Value, value);
}

size_t TAbstractHashtable::Size() const {
  size_t n = 0;
  for (const auto& bucket : buckets_) n += bucket.size();
  return n;
}

void TAbstractHashtable::StartFind() {
  BucketIndex = 0;
  EntryIndex = -1;
  Advance();
}

bool TAbstractHashtable::HasNext() const {
  return BucketIndex >= 0 && BucketIndex < kBucketCount && EntryIndex >= 0 &&
         static_cast<size_t>(EntryIndex) < buckets_[BucketIndex].size();
}

const TScriptValue* TAbstractHashtable::NextKey() {
  const TScriptValue* key = HasNext() ? &buckets_[BucketIndex][EntryIndex].Key : nullptr;
  Advance();
  return key;  // Advance does not change the entries, so the cell stays where it is
}

void TAbstractHashtable::Advance() {
  if (BucketIndex < 0) {  // never set so by the natives; keeps the walk inside the buckets
    BucketIndex = 0;
    EntryIndex = -1;
  }
  while (BucketIndex < kBucketCount) {
    ++EntryIndex;
    if (static_cast<size_t>(EntryIndex) < buckets_[BucketIndex].size()) return;
    EntryIndex = -1;
    ++BucketIndex;
  }
}

void TAbstractHashtable::ForEachCell(const std::function<void(const TScriptValue&)>& visit) const {
  for (const auto& bucket : buckets_)
    for (const TEntry& e : bucket) {
      visit(e.Key);
      visit(e.Value);
    }
}

void TAbstractHashtable::Clear() {
  std::exception_ptr failure;
  for (auto& bucket : buckets_) {
    std::vector<TEntry> entries;
    entries.swap(bucket);
    for (const TEntry& e : entries)
      for (const TScriptValue* cell : {&e.Key, &e.Value}) {
        try {
          Release(*cell);
        } catch (...) {
          if (!failure) failure = std::current_exception();
        }
      }
  }
  if (failure) std::rethrow_exception(failure);
}

uint32_t THashtable::Hash(const TScriptValue& key) const {
  TInstance* inst = GetObject(key);
  if (!IsStringObject(vm_, inst)) return CellHash(key);
  uint32_t h = 0;
  for (unsigned char c : StringText(vm_, *inst)) h = (h + c * kTagFactor * kScramble) & kHashMask;
  return h;
}

bool THashtable::KeysEqual(const TScriptValue& entryKey, const TScriptValue& key) const {
  return ValCompare(vm_, entryKey, key) == 0.0f;
}

bool TLightHashtable::KeysEqual(const TScriptValue& entryKey, const TScriptValue& key) const {
  return entryKey.Tag == key.Tag && Payload32(entryKey) == Payload32(key);
}

}  // namespace kelvo
