// Instance allocation as a class's pool grows: N objects are created and kept, each while a
// temporary of the same class is alive, and the temporary dies after it. The temporary takes
// the record at the start of the pool each time, and every kept object must find that no
// other record is reusable. The time per allocation (the counter "per_alloc") must not grow
// with N.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/Reporter.h"
#include "vm/VirtualMachine.h"

namespace {

using namespace kelvo;

void BM_AllocateWhileTemporariesDie(benchmark::State& state) {
  const size_t kept = static_cast<size_t>(state.range(0));
  size_t allocations = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      Reporter reporter;
      TVirtualMachine vm{reporter};
      TRTTI* node = vm.NewClass("Node");
      node->MemberSlot("value");
      node->Compiled = true;
      std::vector<TScriptValue> held(kept);
      state.ResumeTiming();
      for (size_t i = 0; i < kept; ++i) {
        TScriptValue temporary;
        SetObject(temporary, node->NewInstance());
        SetObject(held[i], node->NewInstance());
        SetNull(temporary);  // its record, early in the pool, is reusable again
      }
      allocations += 2 * kept;
      state.PauseTiming();
      for (TScriptValue& cell : held) SetNull(cell);
    }
    state.ResumeTiming();
  }
  state.counters["per_alloc"] = benchmark::Counter(
      static_cast<double>(allocations), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AllocateWhileTemporariesDie)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 18)
    ->Unit(benchmark::kMillisecond);

}  // namespace
