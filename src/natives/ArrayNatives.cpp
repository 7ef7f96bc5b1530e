// classes.lang.Array: the elements live in a host element list, which the Array object keeps
// in its member "_x" and passes as argument 1.
#include <exception>
#include <memory>

#include "natives/CoreNatives.h"
#include "vm/Conversions.h"
#include "vm/ElementList.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

namespace {

// The live element list argument 1 names; a run-time error for anything else.
TElementList& ListArg(const TNativeArgs& args) { return args.Host<TElementList>(1); }
// The same for the list a cell holds.
TElementList& ListIn(const TVirtualMachine& vm, const TScriptValue& cell) {
  return HostCast<TElementList>(vm, cell);
}

// The operations the kernel's methods forward to, as bodies of cells (CellNative).
void Add(TVirtualMachine& vm, TScriptValue&, const TScriptValue& list, const TScriptValue& v) {
  ListIn(vm, list).Add(v);
}
void Get(TVirtualMachine& vm, TScriptValue& result, const TScriptValue& list,
         const TScriptValue& index) {
  CopyVal(result, ListIn(vm, list).At(ValToInt(index)));
}
void Set(TVirtualMachine& vm, TScriptValue&, const TScriptValue& list, const TScriptValue& index,
         const TScriptValue& v) {
  CopyVal(ListIn(vm, list).At(ValToInt(index)), v);
}
void Size(TVirtualMachine& vm, TScriptValue& result, const TScriptValue& list) {
  SetFloat(result, static_cast<float>(ListIn(vm, list).Count()));
}

}  // namespace

TNativeBindings TCoreNatives::ArrayNatives() {
  TVirtualMachine& vm = Vm();
  return {
      CellNative<&Add>("native_add", vm),
      {"_n_insert", 3,
       [&vm](TScriptValue& r, int32_t n) {
         const TNativeArgs args(vm, r, n);
         ListArg(args).Insert(args.Int(2), args.Cell(3));
       }},
      {"native_init", 0,
       [&vm](TScriptValue& r, int32_t) {
         TElementList* list = vm.ElementLists().Take(vm.Hosts(), vm.RunState().LiveListCells);
         SetHost(r, list->HostHandle());
       }},
      CellNative<&Get>("native_get", vm),
      CellNative<&Set>("native_set", vm),
      CellNative<&Size>("native_size", vm),
      {"native_free", 1,
       [&vm](TScriptValue& r, int32_t n) {
         TElementList& list = ListArg(TNativeArgs(vm, r, n));
         const uint32_t handle = list.HostHandle();
         // Every cell is released and freed even when one release fails; the list goes too,
         // then the failure ends the calling process.
         std::exception_ptr failure;
         try {
           list.Clear();
         } catch (...) {
           failure = std::current_exception();
         }
         vm.Hosts().Free(handle);
         if (failure) std::rethrow_exception(failure);
       }},
      // The player's own addition, behind clear(): the list is emptied in place (elements
      // released in index order), so a for-in walking it sees no more elements and ends.
      {"_n_clear", 1,
       [&vm](TScriptValue& r, int32_t n) { ListArg(TNativeArgs(vm, r, n)).Clear(); }},
      {"native_delete", 2,
       [&vm](TScriptValue& r, int32_t n) {
         const TNativeArgs args(vm, r, n);
         ListArg(args).Delete(args.Int(2));
       }},
      {"_n_pack", 1,
       [&vm](TScriptValue& r, int32_t n) {
         TElementList& list = ListArg(TNativeArgs(vm, r, n));
         // From the last element to the first: whatever converts to integer 0 goes (null, 0,
         // floats between -1 and 1, host references); objects and other numbers stay.
         for (int64_t i = static_cast<int64_t>(list.Count()) - 1; i >= 0; --i)
           if (ValToInt(list.At(i)) == 0) list.Delete(i);
       }},
  };
}

}  // namespace kelvo
