// The hash table natives called as the machine calls them: buckets and keys of both kinds,
// replacing, iteration order, counts held and released, handles that are not live tables,
// and the collector seeing what only a table holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "natives/HashTableNatives.h"
#include "natives/Hashtable.h"
#include "natives/NativeCall.h"
#include "vm/Arithmetic.h"
#include "vm/HostAccess.h"
#include "vm/VmFixture.h"

namespace kelvo::testing {
namespace {

class HashTableNativesTest : public VmFixture {
 protected:
  // A new table of the kind; the cell holds its host handle.
  TScriptValue NewTable(bool light) {
    return CallNative(light ? lightInit : hashInit, "_n_init", self);
  }
  TAbstractHashtable& Table(const TScriptValue& t) { return HostCast<TAbstractHashtable>(vm, t); }
  TScriptValue Op(const std::string& native, const std::vector<TScriptValue>& args) {
    return CallNative(ops, native, self, args);
  }
  void Put(const TScriptValue& t, const TScriptValue& k, const TScriptValue& v) {
    Release(Op("_n_put", {t, k, v}));
  }
  // The text of the value of key k, released.
  std::string Get(const TScriptValue& t, const TScriptValue& k) {
    TScriptValue v = Op("_n_get", {t, k});
    std::string text = Text(v);
    Release(v);
    return text;
  }
  std::string Size(const TScriptValue& t) { return Text(Op("_n_size", {t})); }
  // The keys an iteration visits, as texts.
  std::vector<std::string> Keys(const TScriptValue& t) {
    std::vector<std::string> keys;
    Release(Op("_n_startFind", {t}));
    while (Text(Op("_n_hasNext", {t})) == "1" && keys.size() < 100) {
      TScriptValue k = Op("_n_nextKey", {t});
      keys.push_back(Text(k));
      Release(k);
    }
    return keys;
  }

  TRTTI* holderClass = MakeClass("HashTable", {"_table"});
  TScriptValue self = NewObject(holderClass);  // the receiver of every call
  TNativeBindings ops = AbstractHashTableNatives(vm);
  TNativeBindings hashInit = HashTableNatives(vm);
  TNativeBindings lightInit = LightHashTableNatives(vm);
};

TEST_F(HashTableNativesTest, BindsTheOperationsInOrder) {
  EXPECT_EQ(BindingNames(ops),
            (std::vector<std::string>{"_n_get", "_n_put", "_n_startFind", "_n_hasNext",
                                      "_n_nextKey", "_n_size", "_n_destroy", "_n_gcMark"}));
  EXPECT_EQ(BindingNames(hashInit), std::vector<std::string>{"_n_init"});
  EXPECT_EQ(BindingNames(lightInit), std::vector<std::string>{"_n_init"});
}

TEST_F(HashTableNativesTest, InitGivesANewEmptyTableOfEachKind) {
  TScriptValue h = NewTable(false), l = NewTable(true);
  ASSERT_EQ(h.Tag, vkHost);
  EXPECT_EQ(Text(h), "THashtable");
  EXPECT_EQ(Text(l), "TLightHashtable");
  EXPECT_NE(h.Host, l.Host);
  EXPECT_EQ(Size(h), "0");
  EXPECT_EQ(Size(l), "0");
}

TEST_F(HashTableNativesTest, KeysLandInTheirBuckets) {
  TScriptValue ab = Str("ab"), ba = Str("ba"), empty = Str("");
  TScriptValue h = NewTable(false), l = NewTable(true);
  struct Case {
    const char* what;
    TScriptValue key;
    int32_t bucket;
  } cases[] = {{"ab", ab, 30},           {"ba", ba, 30},
               {"1", IntValue(1), 6},    {"1.0", FloatValue(1.0f), 7},
               {"null", NullValue(), 0}, {"empty", empty, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Table(h).BucketOf(c.key), c.bucket);
    if (c.key.Tag != vkObject) {
      EXPECT_EQ(Table(l).BucketOf(c.key), c.bucket);
    }
  }
  // The light kind hashes a string by its cell, not by its text.
  TScriptValue ab2 = Str("ab");
  EXPECT_EQ(Table(h).BucketOf(ab2), 30);
  EXPECT_EQ(Table(l).BucketOf(ab), TAbstractHashtable::CellHash(ab) / (1u << 25));
  for (TScriptValue* s : {&ab, &ba, &empty, &ab2}) Release(*s);
}

TEST_F(HashTableNativesTest, PutAndGetByKind) {
  TScriptValue ab = Str("ab"), ab2 = Str("ab"), ba = Str("ba");
  for (bool light : {false, true}) {
    SCOPED_TRACE(light ? "LightHashTable" : "HashTable");
    TScriptValue t = NewTable(light);
    Put(t, IntValue(1), Str("int"));
    Put(t, FloatValue(1.0f), Str("float"));
    Put(t, ab, IntValue(10));
    Put(t, ba, IntValue(20));
    Put(t, ab, IntValue(11));  // the same key again replaces the value
    EXPECT_EQ(Get(t, IntValue(1)), "int");
    EXPECT_EQ(Get(t, FloatValue(1.0f)), "float");  // 1 and 1.0 are two keys
    EXPECT_EQ(Get(t, ab), "11");
    EXPECT_EQ(Get(t, ba), "20");  // same bucket, different key
    EXPECT_EQ(Get(t, IntValue(2)), "null");
    // Another string with the same text is the same key only when keys compare by value.
    EXPECT_EQ(Get(t, ab2), light ? "null" : "11");
    Put(t, ab2, IntValue(12));
    EXPECT_EQ(Size(t), light ? "5" : "4");
    EXPECT_EQ(Get(t, ab), light ? "11" : "12");
    Release(Op("_n_destroy", {t}));
  }
  for (TScriptValue* s : {&ab, &ab2, &ba}) Release(*s);
}

TEST_F(HashTableNativesTest, IterationVisitsEachKeyOnceInBucketOrder) {
  TScriptValue t = NewTable(false);
  EXPECT_EQ(Keys(t), std::vector<std::string>{});
  EXPECT_EQ(Text(Op("_n_nextKey", {t})), "null");

  TScriptValue ab = Str("ab"), ba = Str("ba");
  // Buckets: 2 → 24, 1 → 6, "ba" and "ab" → 30, 3 → 9, null → 0.
  for (const TScriptValue& k : {IntValue(2), IntValue(1), ba, ab, IntValue(3), NullValue()})
    Put(t, k, IntValue(0));
  EXPECT_EQ(Keys(t), (std::vector<std::string>{"null", "1", "3", "2", "ba", "ab"}));

  // Looking keys up and replacing values along the way leaves the walk where it was.
  std::vector<std::string> seen;
  Release(Op("_n_startFind", {t}));
  while (Text(Op("_n_hasNext", {t})) == "1" && seen.size() < 100) {
    TScriptValue k = Op("_n_nextKey", {t});
    seen.push_back(Text(k));
    Put(t, k, IntValue(1));
    EXPECT_EQ(Get(t, k), "1");
    Release(k);
  }
  EXPECT_EQ(seen, Keys(t));
  EXPECT_EQ(Text(Op("_n_nextKey", {t})), "null") << "the walk ends and stays ended";
  EXPECT_EQ(Text(Op("_n_hasNext", {t})), "0");
  Release(ab);
  Release(ba);
}

TEST_F(HashTableNativesTest, TablesHoldCountedCopiesAndDestroyReleasesThem) {
  TRTTI* thing = MakeClass("Thing");
  TScriptValue key = NewObject(thing), v1 = NewObject(thing), v2 = NewObject(thing);
  TScriptValue t = NewTable(true);
  Put(t, key, v1);
  EXPECT_EQ(key.Object->RefCount, 2);
  EXPECT_EQ(v1.Object->RefCount, 2);
  Put(t, key, v2);  // the old value is released, the key keeps one unit
  EXPECT_EQ(key.Object->RefCount, 2);
  EXPECT_EQ(v1.Object->RefCount, 1);
  EXPECT_EQ(v2.Object->RefCount, 2);
  TScriptValue got = Op("_n_get", {t, key});
  EXPECT_EQ(v2.Object->RefCount, 3) << "get answers a counted copy";
  Release(got);

  Release(Op("_n_destroy", {t}));
  EXPECT_EQ(key.Object->RefCount, 1);
  EXPECT_EQ(v2.Object->RefCount, 1);
  // The destroyed table is never touched again: its handle is a run-time error.
  EXPECT_NE(ErrorOf([&] { Op("_n_size", {t}); }), "(no error)");
  EXPECT_NE(ErrorOf([&] { Op("_n_put", {t, key, v1}); }), "(no error)");
  EXPECT_EQ(v1.Object->RefCount, 1);
  for (TScriptValue* v : {&key, &v1, &v2}) Release(*v);
}

TEST_F(HashTableNativesTest, ArgumentOneMustBeALiveTable) {
  TScriptValue s = Str("text");
  TScriptValue body = Member(s, "_body");  // a live host object of another kind
  for (const TScriptValue& bad : {IntValue(5), NullValue(), body, HostValue(12345), s}) {
    SCOPED_TRACE(Text(bad));
    for (const char* native :
         {"_n_size", "_n_startFind", "_n_hasNext", "_n_nextKey", "_n_destroy", "_n_gcMark"})
      EXPECT_NE(ErrorOf([&] { Op(native, {bad}); }), "(no error)") << native;
    EXPECT_NE(ErrorOf([&] { Op("_n_get", {bad, IntValue(1)}); }), "(no error)");
    EXPECT_NE(ErrorOf([&] { Op("_n_put", {bad, IntValue(1), IntValue(2)}); }), "(no error)");
  }
  EXPECT_EQ(StringBody(vm, body)->Text, "text");
  Release(s);
}

TEST_F(HashTableNativesTest, TooFewArgumentsLeaveTheReceiver) {
  TScriptValue t = NewTable(false);
  struct Case {
    const char* native;
    std::vector<TScriptValue> args;
  } cases[] = {
      {"_n_get", {t}},    {"_n_put", {t, IntValue(1)}}, {"_n_size", {}},    {"_n_startFind", {}},
      {"_n_hasNext", {}}, {"_n_nextKey", {}},           {"_n_destroy", {}}, {"_n_gcMark", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.native);
    TScriptValue result = Op(c.native, c.args);
    EXPECT_EQ(result.Tag, vkObject);
    EXPECT_EQ(result.Object, self.Object);
    Release(result);
  }
  EXPECT_EQ(Size(t), "0");
}

// The walk through the key's bucket that the tables stand for: the first entry of the bucket
// whose key equals the key (by ValCompare for the HashTable kind, by the cell for the light
// one) is the key's entry.
struct BucketWalk {
  std::vector<std::pair<TScriptValue, int32_t>> buckets[TAbstractHashtable::kBucketCount];
  int32_t Find(TAbstractHashtable& table,
               const std::function<bool(const TScriptValue&, const TScriptValue&)>& equal,
               const TScriptValue& key, size_t* place = nullptr) {
    auto& bucket = buckets[table.BucketOf(key)];
    for (size_t i = 0; i < bucket.size(); ++i)
      if (equal(bucket[i].first, key)) {
        if (place) *place = i;
        return bucket[i].second;
      }
    return -1;
  }
};

TEST_F(HashTableNativesTest, AnswersAsTheWalkThroughTheBucket) {
  // Keys of every kind, among them numbers that share a bucket with the string of their text
  // (such a string entry equals the number), numbers that share one with their float twin,
  // two string objects per text, 0.0 and -0.0, and keys that equal nothing (NaN, infinity,
  // a host reference).
  TRTTI* thing = MakeClass("Thing");
  std::vector<TScriptValue> keys;
  std::vector<TScriptValue> owned;
  auto str = [&](const std::string& text) {
    owned.push_back(Str(text));
    return owned.back();
  };
  TScriptValue probe = NewTable(false);
  TAbstractHashtable& byValue = Table(probe);
  int sharing = 0;
  for (int32_t n = -5; n < 4000 && sharing < 12; ++n) {
    TScriptValue text = str(std::to_string(n));
    const bool withText = byValue.BucketOf(text) == byValue.BucketOf(IntValue(n)) ||
                          byValue.BucketOf(text) == byValue.BucketOf(FloatValue(float(n)));
    const bool withFloat = byValue.BucketOf(IntValue(n)) == byValue.BucketOf(FloatValue(float(n)));
    if (n < 20 || withText || withFloat) {
      keys.insert(keys.end(), {IntValue(n), FloatValue(float(n)), text, str(std::to_string(n))});
      sharing += withText || withFloat;
    }
  }
  ASSERT_GE(sharing, 4) << "numbers sharing a bucket with their text or float twin";
  for (float f : {0.0f, -0.0f, 0.5f, -2.25f, 1e30f, std::numeric_limits<float>::quiet_NaN(),
                  std::numeric_limits<float>::infinity()})
    keys.push_back(FloatValue(f));
  for (const char* text : {"", "null", "ab", "ba", "0.5", "INF", "THashtable"})
    keys.push_back(str(text));
  owned.push_back(NewObject(thing));
  owned.push_back(NewObject(thing));
  keys.insert(keys.end(), {owned[owned.size() - 2], owned.back(), NullValue(),
                           HostValue(probe.Host), str(Text(owned.back()))});

  for (bool light : {false, true}) {
    SCOPED_TRACE(light ? "LightHashTable" : "HashTable");
    TScriptValue t = NewTable(light);
    TAbstractHashtable& table = Table(t);
    auto equal = [&](const TScriptValue& a, const TScriptValue& b) {
      return light ? table.KeysEqual(a, b) : ValCompare(vm, a, b) == 0.0f;
    };
    BucketWalk walk;
    size_t size = 0;
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
      seed = seed * 1103515245 + 12345;
      return (seed >> 8) % n;
    };
    for (int32_t op = 0; op < 6000; ++op) {
      const TScriptValue& key = keys[next(static_cast<uint32_t>(keys.size()))];
      if (next(3) == 0) {  // a put, with the operation's number as the value
        size_t place;
        if (walk.Find(table, equal, key, &place) >= 0) {
          walk.buckets[table.BucketOf(key)][place] = {key, op};
        } else {
          walk.buckets[table.BucketOf(key)].push_back({key, op});
          ++size;
        }
        Put(t, key, IntValue(op));
        ASSERT_EQ(table.Size(), size) << "op " << op << " key " << Text(key);
      } else {
        const int32_t want = walk.Find(table, equal, key);
        ASSERT_EQ(Get(t, key), want < 0 ? "null" : std::to_string(want))
            << "op " << op << " key " << Text(key);
      }
    }
    // Iteration: bucket by bucket, in the order the entries came, each with its latest key.
    std::vector<std::string> want;
    for (const auto& bucket : walk.buckets)
      for (const auto& [key, value] : bucket) want.push_back(Text(key));
    EXPECT_EQ(Keys(t).size(), std::min<size_t>(want.size(), 100));
    std::vector<std::string> got;
    table.StartFind();
    while (const TScriptValue* k = table.NextKey()) got.push_back(Text(*k));
    EXPECT_EQ(got, want);
    Release(Op("_n_destroy", {t}));
  }
  Release(Op("_n_destroy", {probe}));
  for (TScriptValue& v : owned) Release(v);
}

// A number that shares a bucket with the string of its text finds that string's entry; a
// put by the number then makes the number the entry's key, which the string no longer finds.
TEST_F(HashTableNativesTest, ANumberTakesOverTheEntryOfItsText) {
  TScriptValue t = NewTable(false);
  TAbstractHashtable& table = Table(t);
  int32_t n = 0;
  TScriptValue text;
  for (;; ++n) {
    text = Str(std::to_string(n));
    if (table.BucketOf(text) == table.BucketOf(IntValue(n))) break;
    Release(text);
  }
  Put(t, text, IntValue(1));
  EXPECT_EQ(Get(t, IntValue(n)), "1");
  Put(t, IntValue(n), IntValue(2));
  EXPECT_EQ(Size(t), "1");
  EXPECT_EQ(Keys(t), std::vector<std::string>{std::to_string(n)});
  EXPECT_EQ(Get(t, IntValue(n)), "2");
  EXPECT_EQ(Get(t, text), "null") << "a string equals only strings of its text";
  Put(t, text, IntValue(3));
  EXPECT_EQ(Size(t), "2");
  EXPECT_EQ(Get(t, IntValue(n)), "2") << "the number's entry comes first in the bucket";
  Release(text);
}

// A table of many string keys, its index grown several times: each key is found through the
// string that was put and through any other string of its text, a put through another string
// of the text replaces the value of the one entry, and iteration keeps the bucket order.
TEST_F(HashTableNativesTest, ManyStringKeysAreFoundByTheirText) {
  constexpr int32_t kKeys = 3000;
  TScriptValue t = NewTable(false);
  TAbstractHashtable& table = Table(t);
  std::vector<TScriptValue> put;
  for (int32_t i = 0; i < kKeys; ++i) {
    put.push_back(Str("key" + std::to_string(i)));
    Put(t, put.back(), IntValue(i));
  }
  ASSERT_EQ(table.Size(), size_t(kKeys));
  for (int32_t i = 0; i < kKeys; i += 7) {
    const std::string text = "key" + std::to_string(i);
    TScriptValue twin = Str(text);
    ASSERT_EQ(Get(t, put[i]), std::to_string(i)) << text;
    ASSERT_EQ(Get(t, twin), std::to_string(i)) << text << " through another string";
    Put(t, twin, IntValue(-i));
    ASSERT_EQ(Get(t, put[i]), std::to_string(-i)) << text << " replaced through another string";
    Release(twin);
  }
  EXPECT_EQ(table.Size(), size_t(kKeys));
  for (const char* absent : {"key", "key3000", "yek1", ""}) {
    TScriptValue s = Str(absent);
    EXPECT_EQ(Get(t, s), "null") << absent;
    Release(s);
  }
  // Bucket by bucket, and in the order the keys were put within a bucket.
  int32_t lastBucket = -1, lastKey = -1;
  size_t visited = 0;
  table.StartFind();
  while (const TScriptValue* k = table.NextKey()) {
    const int32_t bucket = table.BucketOf(*k);
    const int32_t number = std::stoi(Text(*k).substr(3));
    ASSERT_GE(bucket, lastBucket) << Text(*k);
    if (bucket == lastBucket) {
      ASSERT_GT(number, lastKey) << Text(*k);
    }
    lastBucket = bucket;
    lastKey = number;
    ++visited;
  }
  EXPECT_EQ(visited, size_t(kKeys));
  Release(Op("_n_destroy", {t}));
  for (TScriptValue& s : put) Release(s);
}

// A string's hashes are kept with its body; a dropped string's body taken for a new string of
// another text is hashed by the new text.
TEST_F(HashTableNativesTest, ABodyTakenForANewStringIsHashedByItsNewText) {
  TScriptValue t = NewTable(false);
  TScriptValue old = Str("ab");
  const TfString* body = StringBodyOf(vm, *old.Object);
  EXPECT_EQ(Get(t, old), "null");  // the lookup works out the hashes of "ab"
  Release(old);
  TScriptValue reused;
  for (int i = 0; i < 8 && !reused.Object; ++i) {
    TScriptValue s = Str("zzz");
    if (StringBodyOf(vm, *s.Object) == body)
      reused = s;
    else
      Release(s);
  }
  ASSERT_TRUE(reused.Object) << "the body of a dropped string is taken again";
  TScriptValue other = Str("zzz");
  ASSERT_NE(Table(t).BucketOf(other), 30) << "\"ab\" is in bucket 30";
  EXPECT_EQ(Table(t).BucketOf(reused), Table(t).BucketOf(other));
  Put(t, reused, IntValue(7));
  EXPECT_EQ(Get(t, other), "7");
  Release(Op("_n_destroy", {t}));
  Release(reused);
  Release(other);
}

// The classes of the machine and one root object: the collector marks and sweeps every class
// and starts from that object.
class OneRoot : public TGcRoots {
 public:
  OneRoot(TVirtualMachine& vm, TScriptValue& root) : vm_(vm), root_(root) {}
  bool HasRootProcess() const override { return true; }
  void MarkRoots(TCollector& c) override {
    for (TRTTI* cls : vm_.Classes()) c.MarkClass(*cls);
    c.MarkValue(root_);
  }
  void SweepRoots(TCollector& c) override {
    for (TRTTI* cls : vm_.Classes()) c.SweepClass(*cls);
  }

 private:
  TVirtualMachine& vm_;
  TScriptValue& root_;
};

// The collector marks a table's keys and values through the handle the holder keeps of it.
TEST_F(HashTableNativesTest, CollectorSeesWhatOnlyATableHolds) {
  FakeRunner runner;
  vm.SetRunner(&runner);
  TScriptValue t = NewTable(false);
  SetHost(Member(self, "_table"), t.Host);

  TRTTI* thing = MakeClass("Thing");
  TScriptValue kept = NewObject(thing), keyObj = NewObject(thing), dropped = NewObject(thing);
  Put(t, keyObj, kept);
  TInstance* keptInst = kept.Object;
  TInstance* keyInst = keyObj.Object;
  Release(kept);
  Release(keyObj);  // now only the table holds them
  TInstance* droppedInst = dropped.Object;
  Release(dropped);  // unreferenced: the collection finalizes it

  OneRoot roots(vm, self);
  vm.Collector().SetRoots(&roots);
  vm.Collector().CheckAndCollect();
  vm.Collector().SetRoots(nullptr);

  EXPECT_EQ(vm.Collector().ListObj, std::vector<std::string>{})
      << "every count matches the references found";
  EXPECT_EQ(keptInst->RefCount, 1);
  EXPECT_EQ(keyInst->RefCount, 1);
  EXPECT_EQ(droppedInst->RefCount, -1);
  TScriptValue got = Op("_n_get", {t, UncountedObjectValue(keyInst)});
  EXPECT_EQ(got.Object, keptInst);
  Release(got);
  vm.SetRunner(nullptr);
}

// A table still alive when its machine goes away releases its cells while the records they
// count are still there (run under the sanitizers, a wrong order is a use after free).
TEST(HashTableTeardownTest, MachineDestroyedWithALiveTable) {
  Reporter reporter;
  auto vm = std::make_unique<TVirtualMachine>(reporter);
  TRTTI* cls = vm->NewClass("Thing");
  cls->Compiled = true;
  TScriptValue obj;
  SetObject(obj, cls->NewInstance());
  TScriptValue t = CallNative(HashTableNatives(*vm), "_n_init", obj);
  TNativeBindings ops = AbstractHashTableNatives(*vm);
  Release(CallNative(ops, "_n_put", obj, {t, obj, obj}));
  EXPECT_EQ(obj.Object->RefCount, 3);
  vm.reset();
}

}  // namespace
}  // namespace kelvo::testing
