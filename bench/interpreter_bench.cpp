// Instructions per second of the interpreter on hand-assembled loops (a local counter to ten
// million with compare and jump, a loop of method calls) and on compiled programs, whose code
// shapes the execution form fuses (recursive calls, nested loops over locals, member updates).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "../tests/code/CodeBuilder.h"
#include "platform/Reporter.h"
#include "resources/KelvoSystem.h"
#include "vm/Process.h"
#include "vm/ProcessRunner.h"
#include "vm/VirtualMachine.h"

namespace kelvo {
namespace {

using testing::CodeBuilder;

// The counter loop counts to this; the call loop stops at a tenth of it, so it makes 1,000,000
// calls.
constexpr int32_t kLoopCount = 10000000;

// The operand carries the value's 32-bit pattern, so a negative value such as -1 is stored as
// 0xFFFFFFFF.
void PushInt(CodeBuilder& c, int32_t i) { c.Op(Op_Push, {vkInt, static_cast<uint32_t>(i)}); }

// The members are built in declaration order: the machine needs the reporter, and the runner and
// the class need the machine, so reordering these fields would hand them unbuilt objects.
struct Machine {
  Reporter reporter;
  TVirtualMachine vm{reporter};
  TProcessRunner runner{vm};
  TRTTI* cls = vm.NewClass("Bench");
  Machine() { cls->Compiled = true; }
  // Runs the method to its end; answers the instructions it took.
  int64_t RunToEnd(const char* method, TInstance* inst) {
    // A new process on each call starts the method from its first instruction, so every benchmark
    // iteration runs the whole loop.
    TProcess* p = CreateProcess(vm, inst, method);
    int64_t used = 0;
    while (!p->Halted) {
      Run(p, TRunState::kStandardBudget);  // one slice: Used is what it ran
      used += p->Used;
    }
    FreeProcess(p);
    return used;
  }
};

// Arguments and locals are numbered by their position in these lists, which is what the operands
// of the local and argument opcodes refer to.
TNormalFunction* AddMethod(Machine& m, const char* name, int args, int locals, CodeBuilder& c) {
  auto* f = m.vm.NewFunction<TNormalFunction>(m.cls, name);
  for (int i = 0; i < args; ++i) f->ArgNames.Add("a" + std::to_string(i));
  for (int i = 0; i < locals; ++i) f->LocalNames.Add("l" + std::to_string(i));
  f->Code = std::make_unique<TCodeBlock>(c.bytes);
  m.cls->AppendMethod(f);
  return f;
}

// i = 0; while (i < N) i += 1;  (the fused forms the optimizer makes)
void BM_CounterLoop(benchmark::State& state) {
  Machine m;
  CodeBuilder c;
  c.Op(Op_LocalValPtr, {0});
  PushInt(c, 0);
  c.Op(Op_Subst).Op(Op_Pop);           // 0..24
  c.Op(Op_LocalValPtr_Deref, {0, 0});  // 28: loop
  PushInt(c, kLoopCount);              // 40
  // Jump operands count from the start of the jump itself: 56 + 44 = 100, the exit.
  c.Op(Op_LT).Op(Op_JumpZero, {44});   // 52, 56 -> 100
  c.Op(Op_LocalValPtr, {0});           // 64
  PushInt(c, 1);
  // 92 - 64 = 28 takes the loop back to its head.
  c.Op(Op_AddSubst).Op(Op_Pop).Op(Op_Jump, {static_cast<uint32_t>(-64)});  // 92 -> 28
  c.Op(Op_LocalValPtr_Deref, {0, 0}).Op(Op_Ret);                           // 100
  AddMethod(m, "count", 0, 1, c);
  TInstance* inst = m.cls->NewInstance();
  int64_t instructions = 0;
  // Instructions add up over all iterations, and kIsRate divides the total by the elapsed time.
  for (auto _ : state) instructions += m.RunToEnd("count", inst);
  state.counters["instr/s"] =
      benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CounterLoop)->Unit(benchmark::kMillisecond);

// for (i = 0; i < N; i += 1) total += this.one(i);
void BM_MethodCalls(benchmark::State& state) {
  Machine m;
  CodeBuilder one;
  one.Op(Op_ArgValPtr_Deref, {0, 0}).Op(Op_Ret);
  AddMethod(m, "one", 1, 0, one);
  // The index can only be looked up after AddMethod has appended "one" to the class.
  const uint32_t oneIndex = static_cast<uint32_t>(m.cls->MethodIndexByName("one"));
  CodeBuilder d;
  d.Op(Op_LocalValPtr, {0});
  PushInt(d, 0);
  d.Op(Op_Subst).Op(Op_Pop);
  const size_t loop = d.bytes.size();
  d.Op(Op_LocalValPtr_Deref, {0, 0});
  PushInt(d, kLoopCount / 10);
  d.Op(Op_LT);
  const size_t exitJump = d.bytes.size();
  // The exit offset is not known yet, so it is written as 0 and patched further down.
  d.Op(Op_JumpZero, {0});
  // Pushes a pointer to the total (local 1), then this and i. SCall calls "one" with that one
  // argument, and AddSubst adds its result into the total.
  d.Op(Op_LocalValPtr, {1}).Op(Op_PushThis).Op(Op_LocalValPtr_Deref, {0, 0});
  d.Op(Op_SCall, {1, oneIndex}).Op(Op_AddSubst).Op(Op_Pop);
  d.Op(Op_LocalValPtr, {0});
  PushInt(d, 1);
  d.Op(Op_AddSubst).Op(Op_Pop);
  const size_t back = d.bytes.size();
  // The offset is negative, back from this jump to the loop head.
  d.Op(Op_Jump, {static_cast<uint32_t>(static_cast<int32_t>(loop) - static_cast<int32_t>(back))});
  const size_t end = d.bytes.size();
  d.Op(Op_LocalValPtr_Deref, {1, 0}).Op(Op_Ret);
  const uint32_t off = static_cast<uint32_t>(end - exitJump);
  // The operand is stored little-endian in the four bytes after the 4-byte opcode; for example, an
  // offset of 80 is written as 80, 0, 0, 0.
  for (int i = 0; i < 4; ++i) d.bytes[exitJump + 4 + i] = static_cast<uint8_t>(off >> (8 * i));
  AddMethod(m, "calls", 0, 2, d);
  TInstance* inst = m.cls->NewInstance();
  int64_t instructions = 0;
  for (auto _ : state) instructions += m.RunToEnd("calls", inst);
  state.counters["instr/s"] =
      benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MethodCalls)->Unit(benchmark::kMillisecond);

// A class compiled from source in a system with an empty root; Run answers the instructions
// its method took.
struct Compiled {
  TKelvoSystem system;
  TRTTI* cls;
  explicit Compiled(const char* source) {
    system.UseEmptyRoot();
    cls = system.Vm.NewClass("Bench");
    // The run aborts when CompileClass answers true, before any timing starts.
    if (system.Driver.CompileClass(*cls, source, true)) std::abort();
  }
  int64_t Run(const char* method) {
    TScriptValue self;
    // Each run uses a new instance, so member values left by an earlier run never carry over.
    SetObject(self, cls->NewInstance());
    TProcess* p = CreateProcess(system.Vm, self.Object, method);
    int64_t used = 0;
    while (!p->Halted) {
      // The qualification is needed because the member Run would otherwise hide the free function.
      kelvo::Run(p, TRunState::kStandardBudget);
      used += p->Used;
    }
    FreeProcess(p);
    // Runs after FreeProcess, so the instance outlives the process that used it.
    SetNull(self);
    return used;
  }
};

void RunCompiled(benchmark::State& state, const char* source, const char* method) {
  // The class compiles once, outside the timed loop.
  Compiled c(source);
  int64_t instructions = 0;
  for (auto _ : state) instructions += c.Run(method);
  state.counters["instr/s"] =
      benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}

void BM_CompiledFib(benchmark::State& state) {
  // fib(24) makes 2 × fib(25) − 1 = 150,049 calls.
  RunCompiled(state,
              "function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2); }\n"
              "function run() { return fib(24); }\n",
              "run");
}
BENCHMARK(BM_CompiledFib)->Unit(benchmark::kMillisecond);

void BM_CompiledNestedLoops(benchmark::State& state) {
  // The inner body runs 1000 × 1000 = 1,000,000 times.
  RunCompiled(state,
              "function run() { var i, j, s; s = 0;\n"
              "  for (i = 0; i < 1000; i++) for (j = 0; j < 1000; j++) s = s + i * j % 7;\n"
              "  return s; }\n",
              "run");
}
BENCHMARK(BM_CompiledNestedLoops)->Unit(benchmark::kMillisecond);

void BM_CompiledMemberUpdates(benchmark::State& state) {
  // step runs 300,000 times with d cycling through 0 to 4, and it reads and writes the members x
  // and count.
  RunCompiled(state,
              "function step(d) { x = x + d; if (x > 1000) x -= 1000; count++; return x; }\n"
              "function run() { var i, t; x = 0; count = 0; t = 0;\n"
              "  for (i = 0; i < 300000; i++) t = (t + step(i % 5)) % 100000;\n"
              "  return t; }\n",
              "run");
}
BENCHMARK(BM_CompiledMemberUpdates)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvo
