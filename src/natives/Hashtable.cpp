#include "natives/Hashtable.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <utility>

#include "vm/Arithmetic.h"
#include "vm/Conversions.h"
#include "vm/StringBodyLookup.h"
#include "vm/Strings.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

namespace {
constexpr uint32_t kTagFactor = 70009;
constexpr uint32_t kPayloadFactor = 7000009;
constexpr uint32_t kScramble = 48828125;

// Index classes: a well-mixed 64-bit hash of what makes keys equal, seeded by the kind of key
// so that kinds that never compare equal do not share classes by design.
constexpr uint64_t kNumberSeed = 0x6a09e667f3bcc908;
constexpr uint64_t kFloatSeed = 0xbb67ae8584caa73b;
constexpr uint64_t kNullSeed = 0x3c6ef372fe94f82b;
constexpr uint64_t kObjectSeed = 0xa54ff53a5f1d36f1;
constexpr uint64_t kCellSeed = 0x510e527fade682d1;
constexpr uint64_t kBucketStep = 0x9e3779b97f4a7c15;

constexpr uint64_t Mix(uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9;
  x ^= x >> 27;
  x *= 0x94d049bb133111eb;
  return x ^ (x >> 31);
}

// What a text is filed by, in one pass: its class (FNV-1a over its bytes, mixed) and the sum
// of its bytes, which picks its bucket.
constexpr uint64_t kTextSeed = 0xcbf29ce484222325;
constexpr uint64_t kTextPrime = 0x100000001b3;
TfString::TKeyHashes TextHashes(std::string_view text) {
  uint32_t sum = 0;
  uint64_t h = kTextSeed;
  for (unsigned char c : text) {
    sum += c;
    h = (h ^ c) * kTextPrime;
  }
  return {Mix(h), sum, 0};
}
uint64_t TextHash(std::string_view text) { return TextHashes(text).TextClass; }

// The class of a number: an integer and a float of the same value share it (they are equal
// keys when they share a bucket); 0.0 and -0.0 too.
uint64_t NumberClass(const TScriptValue& v) {
  if (v.Tag == vkInt) return Mix(kNumberSeed ^ static_cast<uint32_t>(v.Int));
  const float f = v.Float;
  if (f == std::trunc(f) && f >= -2147483648.0f && f < 2147483648.0f)
    return Mix(kNumberSeed ^ static_cast<uint32_t>(static_cast<int32_t>(f)));
  return Mix(kFloatSeed ^ TAbstractHashtable::Payload32(v));
}

// The string hash: the sum of every byte times kTagFactor * kScramble, kept to 30 bits.
// Sums and products wrap alike, so the bytes are summed first and scaled once.
uint32_t ScaledByteSum(uint32_t byteSum) {
  return (byteSum * kTagFactor * kScramble) & TAbstractHashtable::kHashMask;
}

uint64_t CellClass(const TScriptValue& v) {
  return Mix(kCellSeed ^ (uint64_t(v.Tag) << 32) ^ TAbstractHashtable::Payload32(v));
}

int32_t TextBucket(uint32_t byteSum) {
  return static_cast<int32_t>(ScaledByteSum(byteSum) / TAbstractHashtable::kBucketSpan);
}

// Where entries of an index class in a bucket are filed in the index.
uint32_t SlotHash(uint64_t cls, int32_t bucket) {
  return static_cast<uint32_t>(Mix(cls + kBucketStep * static_cast<uint64_t>(bucket + 1)));
}

// Where a string key of that text and those hashes goes: its text's bucket and class.
TAbstractHashtable::TKeyPlace TextPlace(std::string_view text, const TfString::TKeyHashes& hashes) {
  TAbstractHashtable::TKeyPlace place;
  place.Bucket = TextBucket(hashes.ByteSum);
  place.Own = hashes.TextClass;
  place.IsText = true;
  place.Text = text;
  return place;
}

[[gnu::noinline]] void WorkOutKeyHashes(TfString& body) {
  TfString::TKeyHashes hashes = TextHashes(body.Text);
  hashes.Slot = SlotHash(hashes.TextClass, TextBucket(hashes.ByteSum));
  body.KeyHashes = hashes;
  body.KeyHashesKnown = true;
}

// The byte sum, text class and index place of a string's text: worked out once for each
// body, since the text does not change while a string holds it.
[[gnu::always_inline]] inline const TfString::TKeyHashes& KeyHashesOf(TfString& body) {
  if (!body.KeyHashesKnown) [[unlikely]]
    WorkOutKeyHashes(body);
  return body.KeyHashes;
}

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
    case vkInt:
      return static_cast<uint32_t>(key.Int);
    case vkFloat: {
      uint32_t bits;
      std::memcpy(&bits, &key.Float, sizeof bits);
      return bits;
    }
    case vkObject:
      return key.Object ? key.Object->Handle : 0;
    case vkHost:
      return key.Host;
    case vkRef:
      return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key.Ref));
    default:
      return 0;
  }
}

uint32_t TAbstractHashtable::CellHash(const TScriptValue& key) {
  uint32_t h = uint32_t(key.Tag) * kTagFactor + Payload32(key) * kPayloadFactor;
  return (h * kScramble) & kHashMask;
}

// ---- The index ----

[[gnu::always_inline]] inline uint32_t TAbstractHashtable::Probe(const TKeyPlace& place,
                                                                 uint64_t cls,
                                                                 const TScriptValue& key,
                                                                 uint32_t best) const {
  if (slots_.empty()) return best;
  const int32_t bucket = place.Bucket;
  const uint32_t h = SlotHash(cls, bucket);
  const size_t mask = slotMask_;
  // Every slot of the run is looked at: an entry refiled under a new class may sit after a
  // later entry of the same class, and the first equal entry of the bucket is the answer.
  for (size_t i = h & mask; slots_[i].Bucket != kEmpty; i = (i + 1) & mask) {
    const TSlot& s = slots_[i];
    if (s.Hash != h || s.Bucket != bucket || s.Pos >= best) continue;
    // The very object looked up equals itself in both kinds of table.
    const TEntry& entry = buckets_[bucket][s.Pos];
    if ((key.Tag == vkObject && key.Object && entry.Key.Tag == vkObject &&
         entry.Key.Object == key.Object) ||
        Matches(entry, key, place))
      best = s.Pos;
  }
  return best;
}

uint32_t TAbstractHashtable::Locate(const TKeyPlace& place, const TScriptValue& key) const {
  uint32_t best = kNone;
  if (place.OwnProbed) best = Probe(place, place.Own, key, best);
  if (place.TextProbed && textEntries_[place.Bucket] > 0)
    best = Probe(place, TextClass(key), key, best);
  return best;
}

void TAbstractHashtable::Reserve() {
  if ((used_ + 1) * 2 > slots_.size()) Grow();
}

void TAbstractHashtable::File(int32_t bucket, uint32_t pos, uint64_t cls) {
  const uint32_t h = SlotHash(cls, bucket);
  const size_t mask = slotMask_;
  size_t i = h & mask;
  while (slots_[i].Bucket >= 0) i = (i + 1) & mask;
  if (slots_[i].Bucket == kEmpty) ++used_;
  slots_[i] = TSlot{h, bucket, pos};
}

void TAbstractHashtable::Unfile(int32_t bucket, uint32_t pos, uint64_t cls) {
  const uint32_t h = SlotHash(cls, bucket);
  const size_t mask = slotMask_;
  for (size_t i = h & mask; slots_[i].Bucket != kEmpty; i = (i + 1) & mask) {
    TSlot& s = slots_[i];
    if (s.Bucket == bucket && s.Pos == pos) {
      s.Bucket = kRemoved;
      return;
    }
  }
}

void TAbstractHashtable::Grow() {
  size_t capacity = 16;
  while (capacity < 4 * (size_ + 1)) capacity *= 2;
  slots_.assign(capacity, TSlot{});
  slotMask_ = capacity - 1;
  used_ = 0;
  for (int32_t b = 0; b < kBucketCount; ++b)
    for (uint32_t pos = 0; pos < buckets_[b].size(); ++pos) {
      const uint32_t h = SlotHash(buckets_[b][pos].Class, b);
      size_t i = h & (capacity - 1);
      while (slots_[i].Bucket != kEmpty) i = (i + 1) & (capacity - 1);
      slots_[i] = TSlot{h, b, pos};
      ++used_;
    }
}

// ---- String keys compared by text ----
//
// At most one entry of a table equals a string key, so the search may stop at the first one
// it meets. A string key equals only the entries whose keys are strings of its text (a
// number, null or another object as an entry's key never equals a string key), and those are
// filed by their text, all in the text's bucket. A put by a string key appends an entry only
// when no entry of its text is there; a put that refiles an entry under another key (a number
// taking over the entry of its text) turns a string entry into another one, never the
// reverse. So no two entries of one text are ever in a table, however the index was filled.

[[gnu::always_inline]] inline TfString* TAbstractHashtable::TextKeyBody(
    const TScriptValue& key) const {
  if (!textMachine_ || key.Tag != vkObject || !key.Object ||
      key.Object->Class != textMachine_->StringClass())
    return nullptr;
  return FindStringBody(*textMachine_, *key.Object);
}

// The search in the index runs in two steps: this one, inline, until it meets the very string
// looked up (the common case: the key that was put) or an entry of its place that holds
// another one, and LocateTextFrom, which compares texts from there on.
[[gnu::always_inline]] inline uint32_t TAbstractHashtable::LocateText(
    const TfString& body, const TScriptValue& key) const {
  if (slots_.empty()) return kNone;
  const uint32_t h = body.KeyHashes.Slot;
  const int32_t bucket = TextBucket(body.KeyHashes.ByteSum);
  const TEntry* entries = buckets_[bucket].data();
  const TSlot* slots = slots_.data();
  for (size_t i = h & slotMask_; slots[i].Bucket != kEmpty; i = (i + 1) & slotMask_) {
    const TSlot& s = slots[i];
    if (s.Hash != h || s.Bucket != bucket || !entries[s.Pos].IsText) continue;
    if (entries[s.Pos].Key.Object == key.Object) return s.Pos;
    return LocateTextFrom(i, body, key);
  }
  return kNone;
}

uint32_t TAbstractHashtable::LocateTextFrom(size_t i, const TfString& body,
                                            const TScriptValue& key) const {
  const uint32_t h = body.KeyHashes.Slot;
  const int32_t bucket = TextBucket(body.KeyHashes.ByteSum);
  const std::vector<TEntry>& entries = buckets_[bucket];
  for (; slots_[i].Bucket != kEmpty; i = (i + 1) & slotMask_) {
    const TSlot& s = slots_[i];
    if (s.Hash != h || s.Bucket != bucket || !entries[s.Pos].IsText) continue;
    const TInstance& string = *entries[s.Pos].Key.Object;
    if (&string == key.Object || StringTextView(*textMachine_, string) == body.Text) return s.Pos;
  }
  return kNone;
}

// ---- Operations ----

TAbstractHashtable::TEntry* TAbstractHashtable::Find(const TScriptValue& key) {
  if (TfString* body = TextKeyBody(key)) {
    const int32_t bucket = TextBucket(KeyHashesOf(*body).ByteSum);
    const uint32_t pos = LocateText(*body, key);
    return pos == kNone ? nullptr : &buckets_[bucket][pos];
  }
  return FindPlaced(key);
}

TAbstractHashtable::TEntry* TAbstractHashtable::FindPlaced(const TScriptValue& key) {
  const TKeyPlace place = Place(key);
  const uint32_t pos = Locate(place, key);
  return pos == kNone ? nullptr : &buckets_[place.Bucket][pos];
}

void TAbstractHashtable::Put(const TScriptValue& key, const TScriptValue& value) {
  if (TfString* body = TextKeyBody(key)) {
    const TKeyPlace place = TextPlace(body->Text, KeyHashesOf(*body));  // before LocateText
    Store(place, LocateText(*body, key), key, value);
    return;
  }
  const TKeyPlace place = Place(key);
  Store(place, Locate(place, key), key, value);
}

void TAbstractHashtable::Store(const TKeyPlace& place, uint32_t pos, const TScriptValue& key,
                               const TScriptValue& value) {
  std::vector<TEntry>& bucket = buckets_[place.Bucket];
  if (pos == kNone) {
    Reserve();  // once the entry is in its bucket, filing it cannot fail
    pos = static_cast<uint32_t>(bucket.size());
    bucket.push_back(TEntry{{}, {}, place.Own, place.IsText});
    ++size_;
    textEntries_[place.Bucket] += place.IsText;
    File(place.Bucket, pos, place.Own);
  }
  TEntry& e = bucket[pos];
  // An entry that takes a key of another class (a number replacing the string of its text,
  // say) is filed under the new key's class from now on.
  const bool refile = e.Class != place.Own || e.IsText != place.IsText;
  if (refile) Reserve();
  CopyVal(e.Key, key);
  if (refile) {
    Unfile(place.Bucket, pos, e.Class);
    textEntries_[place.Bucket] += place.IsText;
    textEntries_[place.Bucket] -= e.IsText;
    e.Class = place.Own;
    e.IsText = place.IsText;
    File(place.Bucket, pos, place.Own);
  }
  CopyVal(e.Value, value);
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
  std::array<std::vector<TEntry>, kBucketCount> entries;
  entries.swap(buckets_);
  slots_.clear();
  slotMask_ = 0;
  used_ = 0;
  size_ = 0;
  textEntries_.fill(0);
  std::exception_ptr failure;
  for (const auto& bucket : entries)
    for (const TEntry& e : bucket)
      for (const TScriptValue* cell : {&e.Key, &e.Value}) {
        try {
          Release(*cell);
        } catch (...) {
          if (!failure) failure = std::current_exception();
        }
      }
  if (failure) std::rethrow_exception(failure);
}

// ---- The two kinds ----

uint32_t THashtable::Hash(const TScriptValue& key) const {
  TInstance* inst = GetObject(key);
  if (!IsStringObject(vm_, inst)) return CellHash(key);
  TfString* body = FindStringBody(vm_, *inst);
  return ScaledByteSum(body ? KeyHashesOf(*body).ByteSum : 0);
}

TAbstractHashtable::TKeyPlace THashtable::Place(const TScriptValue& key) const {
  TInstance* inst = GetObject(key);
  if (inst && inst->Class == vm_.StringClass()) {
    TfString* body = FindStringBody(vm_, *inst);
    // A string without a body has no text.
    return body ? TextPlace(body->Text, KeyHashesOf(*body)) : TextPlace({}, TextHashes({}));
  }
  TKeyPlace place;
  place.Bucket = static_cast<int32_t>(CellHash(key) / kBucketSpan);
  place.TextProbed = true;  // a string entry equals any key of its text
  switch (key.Tag) {
    case vkInt:
    case vkFloat:
      place.Own = NumberClass(key);
      break;
    case vkNull:
      place.Own = Mix(kNullSeed);
      break;
    case vkObject:
      place.Own = Mix(kObjectSeed ^ static_cast<uint64_t>(reinterpret_cast<uintptr_t>(inst)));
      break;
    default:  // a host reference or a pointer as an entry's key equals nothing
      place.Own = CellClass(key);
      place.OwnProbed = false;
  }
  return place;
}

uint64_t THashtable::TextClass(const TScriptValue& key) const {
  return TextHash(ValToText(vm_, key));
}

bool THashtable::KeysEqual(const TScriptValue& entryKey, const TScriptValue& key) const {
  if (entryKey.Tag == vkInt && key.Tag == vkInt) return entryKey.Int == key.Int;
  TInstance* a = GetObject(entryKey);
  TInstance* b = GetObject(key);
  if (IsStringObject(vm_, a) && IsStringObject(vm_, b))
    return StringTextView(vm_, *a) == StringTextView(vm_, *b);
  return ValCompare(vm_, entryKey, key) == 0.0f;
}

bool THashtable::Matches(const TEntry& entry, const TScriptValue& key,
                         const TKeyPlace& place) const {
  // Both strings: by their texts, as ValCompare compares them (the very same string matched
  // before this is asked).
  if (entry.IsText && place.IsText) return StringTextView(vm_, *entry.Key.Object) == place.Text;
  return KeysEqual(entry.Key, key);
}

bool TLightHashtable::KeysEqual(const TScriptValue& entryKey, const TScriptValue& key) const {
  return entryKey.Tag == key.Tag && Payload32(entryKey) == Payload32(key);
}

TAbstractHashtable::TKeyPlace TLightHashtable::Place(const TScriptValue& key) const {
  TKeyPlace place;
  place.Bucket = static_cast<int32_t>(CellHash(key) / kBucketSpan);
  place.Own = CellClass(key);
  return place;
}

}  // namespace kelvo
