#include "natives/HashTableNatives.h"

#include <memory>
#include <vector>

#include "natives/Hashtable.h"
#include "vm/HostAccess.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

namespace {

// A native taking the table as argument 1 and needing `minArgs` arguments; with fewer it
// does nothing and the receiver stays the call's value.
template <class F>
TNativeCallback TableNative(TVirtualMachine& vm, int32_t minArgs, F body) {
  return [&vm, minArgs, body](TScriptValue& result, int32_t n) {
    if (n < minArgs) return;
    body(result, HostCast<TAbstractHashtable>(vm, ArgAt(result, 1)));
  };
}

// _n_init of one kind: the result is a host value holding a new, empty table.
template <class MakeTable>
TNativeBindings InitNative(TVirtualMachine& vm, MakeTable make) {
  return {{"_n_init", [&vm, make](TScriptValue& result, int32_t) {
             TAbstractHashtable* table = vm.Hosts().Adopt(make());
             SetHost(result, table->HostHandle());
           }}};
}

}  // namespace

TNativeBindings AbstractHashTableNatives(TVirtualMachine& vm) {
  return {
      {"_n_get", TableNative(vm, 2,
                             [](TScriptValue& result, TAbstractHashtable& table) {
                               const TScriptValue& key = ArgAt(result, 2);
                               if (auto* e = table.Find(key))
                                 CopyVal(result, e->Value);
                               else
                                 SetNull(result);
                             })},
      {"_n_put", TableNative(vm, 3,
                             [](TScriptValue& result, TAbstractHashtable& table) {
                               table.Put(ArgAt(result, 2), ArgAt(result, 3));
                             })},
      {"_n_startFind",
       TableNative(vm, 1, [](TScriptValue&, TAbstractHashtable& table) { table.StartFind(); })},
      {"_n_hasNext", TableNative(vm, 1,
                                 [](TScriptValue& result, TAbstractHashtable& table) {
                                   SetInt(result, table.HasNext() ? 1 : 0);
                                 })},
      {"_n_nextKey", TableNative(vm, 1,
                                 [](TScriptValue& result, TAbstractHashtable& table) {
                                   CopyVal(result, table.NextKey());
                                 })},
      {"_n_size", TableNative(vm, 1,
                              [](TScriptValue& result, TAbstractHashtable& table) {
                                SetInt(result, static_cast<int32_t>(table.Size()));
                              })},
      {"_n_destroy", TableNative(vm, 1,
                                 [&vm](TScriptValue&, TAbstractHashtable& table) {
                                   vm.Hosts().Free(table.HostHandle());
                                 })},
      {"_n_gcMark", TableNative(vm, 1,
                                [&vm](TScriptValue&, TAbstractHashtable& table) {
                                  // Marking may run "gc_mark" scripts; they see a table
                                  // that can change under them, so mark a snapshot.
                                  std::vector<TScriptValue> cells;
                                  table.ForEachCell(
                                      [&cells](const TScriptValue& c) { cells.push_back(c); });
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
