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

using TArgs = const TNativeArgs&;

}  // namespace

TNativeBindings AbstractHashTableNatives(TVirtualMachine& vm) {
  return {
      {"_n_get", 2,
       TableNative(vm,
                   [](TScriptValue& result, TArgs args, TAbstractHashtable& table) {
                     if (auto* e = table.Find(args.Cell(2)))
                       CopyVal(result, e->Value);
                     else
                       SetNull(result);
                   })},
      {"_n_put", 3,
       TableNative(vm, [](TScriptValue&, TArgs args,
                          TAbstractHashtable& table) { table.Put(args.Cell(2), args.Cell(3)); })},
      {"_n_startFind", 1,
       TableNative(vm, [](TScriptValue&, TArgs, TAbstractHashtable& table) { table.StartFind(); })},
      {"_n_hasNext", 1,
       TableNative(vm, [](TScriptValue& result, TArgs,
                          TAbstractHashtable& table) { SetInt(result, table.HasNext() ? 1 : 0); })},
      {"_n_nextKey", 1,
       TableNative(vm, [](TScriptValue& result, TArgs,
                          TAbstractHashtable& table) { CopyVal(result, table.NextKey()); })},
      {"_n_size", 1,
       TableNative(vm,
                   [](TScriptValue& result, TArgs, TAbstractHashtable& table) {
                     SetInt(result, static_cast<int32_t>(table.Size()));
                   })},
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
