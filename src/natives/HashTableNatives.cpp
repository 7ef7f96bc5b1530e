#include "natives/HashTableNatives.h"

#include <memory>
#include <vector>

#include "natives/Hashtable.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

namespace {

// A native taking the table as argument 1 (its row needs at least that one).
template <class F>
TNativeCallback TableNative(TVirtualMachine& vm, F body) {
  return [&vm, body](TScriptValue& result, int32_t n) {
    const TNativeArgs args(vm, result, n);
    body(result, args, args.Host<TAbstractHashtable>(1));
  };
}

// _n_init of one kind: the result is a host value holding a new, empty table.
template <class MakeTable>
TNativeBindings InitNative(TVirtualMachine& vm, MakeTable make) {
  return {{"_n_init", 0, [&vm, make](TScriptValue& result, int32_t) {
             TAbstractHashtable* table = vm.Hosts().Adopt(make());
             SetHost(result, table->HostHandle());
           }}};
}

// The live table a cell holds; a run-time error for anything else.
TAbstractHashtable& TableIn(const TVirtualMachine& vm, const TScriptValue& cell) {
  return HostCast<TAbstractHashtable>(vm, cell);
}

// The operations the kernel's methods forward to, as bodies of cells (CellNative).
void Get(TVirtualMachine& vm, TScriptValue& result, const TScriptValue& table,
         const TScriptValue& key) {
  if (auto* e = TableIn(vm, table).Find(key))
    CopyVal(result, e->Value);
  else
    SetNull(result);
}
void Put(TVirtualMachine& vm, TScriptValue&, const TScriptValue& table, const TScriptValue& key,
         const TScriptValue& value) {
  TableIn(vm, table).Put(key, value);
}
void StartFind(TVirtualMachine& vm, TScriptValue&, const TScriptValue& table) {
  TableIn(vm, table).StartFind();
}
void HasNext(TVirtualMachine& vm, TScriptValue& result, const TScriptValue& table) {
  SetInt(result, TableIn(vm, table).HasNext() ? 1 : 0);
}
void NextKey(TVirtualMachine& vm, TScriptValue& result, const TScriptValue& table) {
  CopyVal(result, TableIn(vm, table).NextKey());
}
void Size(TVirtualMachine& vm, TScriptValue& result, const TScriptValue& table) {
  SetInt(result, static_cast<int32_t>(TableIn(vm, table).Size()));
}

using TArgs = const TNativeArgs&;

}  // namespace

TNativeBindings AbstractHashTableNatives(TVirtualMachine& vm) {
  return {
      CellNative<&Get>("_n_get", vm),
      CellNative<&Put>("_n_put", vm),
      CellNative<&StartFind>("_n_startFind", vm),
      CellNative<&HasNext>("_n_hasNext", vm),
      CellNative<&NextKey>("_n_nextKey", vm),
      CellNative<&Size>("_n_size", vm),
      {"_n_destroy", 1,
       TableNative(vm, [&vm](TScriptValue&, TArgs,
                             TAbstractHashtable& table) { vm.Hosts().Free(table.HostHandle()); })},
      {"_n_gcMark", 1,
       TableNative(vm,
                   [&vm](TScriptValue&, TArgs, TAbstractHashtable& table) {
                     // Marking may run "gc_mark" scripts; they see a table
                     // that can change under them, so mark a snapshot.
                     std::vector<TScriptValue> cells;
                     table.ForEachCell([&cells](const TScriptValue& c) { cells.push_back(c); });
                     for (const TScriptValue& c : cells) vm.Collector().MarkValue(c);
                   })},
  };
}

TNativeBindings LightHashTableNatives(TVirtualMachine& vm) {
  return InitNative(vm, [&vm] { return std::make_unique<TLightHashtable>(vm.Hosts()); });
}

TNativeBindings HashTableNatives(TVirtualMachine& vm) {
  return InitNative(vm, [&vm] { return std::make_unique<THashtable>(vm.Hosts(), vm); });
}

}  // namespace kelvo
