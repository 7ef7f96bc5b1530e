// The hash tables of the kernel's HashTable classes with 1,000 to 1,000,000 keys: every key
// put into a fresh table, then looked up once. The time per key stays flat as the table
// grows (the index beside the 32 buckets), where walking the buckets made it grow with the
// table. String keys (hashed by text) and integer keys, for both kinds of table.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "natives/Hashtable.h"
#include "platform/Reporter.h"
#include "vm/Strings.h"
#include "vm/VirtualMachine.h"

namespace {

using namespace kelvo;

struct Machine {
  Machine() {
    TRTTI* str = vm.NewClass("String", "classes.lang.String");
    str->MemberSlot("_body");
    str->Compiled = true;
    vm.SetStringClass(str);
  }
  ~Machine() {
    for (TScriptValue& k : keys) Release(k);
  }
  Reporter reporter;
  TVirtualMachine vm{reporter};
  std::vector<TScriptValue> keys;
};

template <bool kStrings, bool kLight>
void BM_PutThenGet(benchmark::State& state) {
  Machine m;
  const int32_t n = static_cast<int32_t>(state.range(0));
  m.keys.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    if (kStrings)
      SetString(m.vm, m.keys[i], "key" + std::to_string(i));
    else
      m.keys[i] = IntValue(i * 7919);
  }
  for (auto _ : state) {
    std::unique_ptr<TAbstractHashtable> table;
    if (kLight)
      table = std::make_unique<TLightHashtable>(m.vm.Hosts());
    else
      table = std::make_unique<THashtable>(m.vm.Hosts(), m.vm);
    for (int32_t i = 0; i < n; ++i) table->Put(m.keys[i], IntValue(i));
    int64_t sum = 0;
    for (int32_t i = 0; i < n; ++i) sum += table->Find(m.keys[i])->Value.Int;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PutThenGet<true, false>)
    ->Name("HashTable/strings")
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PutThenGet<false, false>)
    ->Name("HashTable/integers")
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PutThenGet<true, true>)
    ->Name("LightHashTable/strings")
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
