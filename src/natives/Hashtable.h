#pragma once
// The tables behind the kernel's HashTable classes: 32 buckets that never grow, each a list of
// entries in insertion order, and one iteration position. An entry's key and value are counted
// copies. The two kinds differ in how a key is hashed and when two keys are the same:
// THashtable compares by value (strings by their text), TLightHashtable by the cell itself.
//
// What a script sees is fixed by the buckets alone: a key is looked for only in its own
// bucket, the first entry there that equals it wins, and iteration walks the buckets in order.
// So that a lookup does not walk a whole bucket, an index beside the buckets files every
// entry under its bucket and the class of its key, a well-mixed hash of what makes keys
// equal (the text of a string, the value of a number, the identity of an object). A lookup
// visits only the entries of the classes that can hold an equal key, and still answers the
// first equal entry of the bucket, so the answers are those of the walk through the bucket.
// A string key of a table that compares strings by text takes a shorter way there (FindText):
// its bucket and its place in the index are kept with its body, and the search stops at the
// first entry that equals it, since no other one can.
//
// Scripts hold a table as a vkHost cell; the host registry owns it until _n_destroy.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "values/ScriptValue.h"
#include "vm/HostObject.h"

namespace kelvo {

class TCollector;
class TfString;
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
    uint64_t Class = 0;   // the index class of Key (see TKeyPlace::Own)
    bool IsText = false;  // Key is filed by its text: a lookup by a key's text may find it
  };

  // Where a key goes and which index classes may hold entries equal to it.
  struct TKeyPlace {
    int32_t Bucket = 0;
    // The class an entry holding this key is filed under. Keys that may be equal share it.
    uint64_t Own = 0;
    // Whether entries of class Own can equal the key (keys that equal nothing need no look).
    bool OwnProbed = true;
    // Whether entries filed by their text (strings) equal the key when the key's text
    // (TextClass) is theirs. Such an entry is filed with IsText, under its text's class.
    bool TextProbed = false;
    bool IsText = false;    // the key itself is filed by its text
    std::string_view Text;  // then its text, for the comparisons of this lookup
  };

  // `textMachine` is the machine whose strings the table files by their text (THashtable's),
  // or null when strings are keys like any object.
  TAbstractHashtable(THostRegistry& registry, const TVirtualMachine* textMachine)
      : THostObject(registry, kHostKind), textMachine_(textMachine) {}
  // Releases every key and value.
  ~TAbstractHashtable() override;

  virtual uint32_t Hash(const TScriptValue& key) const = 0;
  virtual bool KeysEqual(const TScriptValue& entryKey, const TScriptValue& key) const = 0;
  // The bucket and index classes of a key; Bucket is BucketOf(key).
  virtual TKeyPlace Place(const TScriptValue& key) const = 0;
  // The class of the key's text, as a string entry with that text is filed (used only when
  // Place says TextProbed).
  virtual uint64_t TextClass(const TScriptValue& key) const { return 0; }
  // KeysEqual(entry.Key, key), told what Place found out about the key. The lookups match an
  // entry holding the very object looked up without asking.
  virtual bool Matches(const TEntry& entry, const TScriptValue& key, const TKeyPlace& place) const {
    return KeysEqual(entry.Key, key);
  }

  // The hash of any cell by its tag and 32-bit payload.
  static uint32_t CellHash(const TScriptValue& key);
  // The 32-bit payload a cell is hashed and compared by: the integer, the float's bits, the
  // object handle, the host handle; null is 0.
  static uint32_t Payload32(const TScriptValue& key);
  int32_t BucketOf(const TScriptValue& key) const {
    return static_cast<int32_t>(Hash(key) / kBucketSpan);
  }

  // The entry of the key: the first in the key's bucket that equals it, or nullptr. Lookups
  // leave the iteration position alone, so an iteration that looks keys up still sees every
  // entry once.
  TEntry* Find(const TScriptValue& key);
  // Stores counted copies into the key's entry, appending a new entry to the end of the key's
  // bucket when there is none.
  void Put(const TScriptValue& key, const TScriptValue& value);
  size_t Size() const { return size_; }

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
  // A place in the index: the entry Pos of bucket Bucket, filed under the mixed hash Hash of
  // its class and bucket.
  struct TSlot {
    uint32_t Hash = 0;
    int32_t Bucket = kEmpty;
    uint32_t Pos = 0;
  };
  static constexpr int32_t kEmpty = -1;
  static constexpr int32_t kRemoved = -2;

  void Advance();
  // The body of a string key of a table that files strings by text, or nullptr (any other
  // key, or a string without a body, takes the general way through Place and Locate).
  TfString* TextKeyBody(const TScriptValue& key) const;
  // The place in its bucket of the entry of a string key with that body, or kNone; the
  // body's key hashes are worked out already.
  uint32_t LocateText(const TfString& body, const TScriptValue& key) const;
  // The same, from the slot i of the index on, comparing texts.
  [[gnu::noinline]] uint32_t LocateTextFrom(size_t i, const TfString& body,
                                            const TScriptValue& key) const;
  // Find by the general way.
  [[gnu::noinline]] TEntry* FindPlaced(const TScriptValue& key);
  // What Put does once the key's entry is found (pos) or known to be missing (kNone).
  void Store(const TKeyPlace& place, uint32_t pos, const TScriptValue& key,
             const TScriptValue& value);
  // The first entry (lowest place) of the bucket filed under `cls` that equals the key, as
  // its place, or `best` when there is none before it.
  uint32_t Probe(const TKeyPlace& place, uint64_t cls, const TScriptValue& key,
                 uint32_t best) const;
  // The place of the key's entry in its bucket, or kNone.
  uint32_t Locate(const TKeyPlace& place, const TScriptValue& key) const;
  // Makes room in the index for one more entry (growing it may fail; filing then cannot).
  void Reserve();
  // Files the entry under its class; Reserve first.
  void File(int32_t bucket, uint32_t pos, uint64_t cls);
  void Unfile(int32_t bucket, uint32_t pos, uint64_t cls);
  void Grow();
  static constexpr uint32_t kNone = UINT32_MAX;

  const TVirtualMachine* textMachine_;

  std::array<std::vector<TEntry>, kBucketCount> buckets_;
  std::array<uint32_t, kBucketCount> textEntries_{};  // entries filed by their text, by bucket
  std::vector<TSlot> slots_;  // open addressing, a power of two long, at most half in use
  size_t slotMask_ = 0;       // its length less one
  size_t used_ = 0;           // slots filed or removed
  size_t size_ = 0;
};

class THashtable : public TAbstractHashtable {
 public:
  THashtable(THostRegistry& registry, const TVirtualMachine& vm)
      : TAbstractHashtable(registry, &vm), vm_(vm) {}
  std::string HostClassName() const override { return "THashtable"; }

  // A string hashes by a sum over its bytes, so the order of the bytes does not matter;
  // every other key by the cell.
  uint32_t Hash(const TScriptValue& key) const override;
  // Equal when ValCompare answers 0: strings by text, numbers by value, objects by identity.
  // A string entry also equals any key whose text is its text.
  bool KeysEqual(const TScriptValue& entryKey, const TScriptValue& key) const override;
  TKeyPlace Place(const TScriptValue& key) const override;
  uint64_t TextClass(const TScriptValue& key) const override;
  bool Matches(const TEntry& entry, const TScriptValue& key, const TKeyPlace& place) const override;

 private:
  const TVirtualMachine& vm_;
};

class TLightHashtable : public TAbstractHashtable {
 public:
  explicit TLightHashtable(THostRegistry& registry) : TAbstractHashtable(registry, nullptr) {}
  std::string HostClassName() const override { return "TLightHashtable"; }

  uint32_t Hash(const TScriptValue& key) const override { return CellHash(key); }
  // Equal when tag and payload are equal: the very same object, the same number of one kind.
  bool KeysEqual(const TScriptValue& entryKey, const TScriptValue& key) const override;
  TKeyPlace Place(const TScriptValue& key) const override;
};

}  // namespace kelvo
