// classes.lang.Array: the elements live in a host element list, which the Array object keeps
// in its member "_x" and passes as argument 1.
#include <exception>
#include <memory>

#include "natives/CoreNatives.h"
#include "vm/Conversions.h"
#include "vm/ElementList.h"
#include "vm/HostAccess.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

namespace {

// The live element list argument 1 names; a run-time error for anything else.
TElementList& ListArg(const TVirtualMachine& vm, TScriptValue& r) {
  return HostCast<TElementList>(vm, ArgAt(r, 1));
}

}  // namespace

TNativeBindings TCoreNatives::ArrayNatives() {
  TVirtualMachine& vm = Vm();
  return {
      {"native_add",
       [&vm](TScriptValue& r, int32_t n) {
         if (n >= 2) ListArg(vm, r).Add(ArgAt(r, 2));
       }},
      {"_n_insert",
       [&vm](TScriptValue& r, int32_t n) {
         if (n >= 3) ListArg(vm, r).Insert(ValToInt(ArgAt(r, 2)), ArgAt(r, 3));
       }},
      {"native_init",
       [&vm](TScriptValue& r, int32_t) {
         TElementList* list = vm.Hosts().Adopt(
             std::make_unique<TElementList>(vm.Hosts(), vm.RunState().LiveListCells));
         SetHost(r, list->HostHandle());
       }},
      {"native_get",
       [&vm](TScriptValue& r, int32_t n) {
         if (n >= 2) CopyVal(r, ListArg(vm, r).At(ValToInt(ArgAt(r, 2))));
       }},
      {"native_set",
       [&vm](TScriptValue& r, int32_t n) {
         if (n >= 3) CopyVal(ListArg(vm, r).At(ValToInt(ArgAt(r, 2))), ArgAt(r, 3));
       }},
      {"native_size",
       [&vm](TScriptValue& r, int32_t n) {
         if (n >= 1) SetFloat(r, static_cast<float>(ListArg(vm, r).Count()));
       }},
      {"native_free",
       [&vm](TScriptValue& r, int32_t n) {
         if (n < 1) return;
         TElementList& list = ListArg(vm, r);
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
      {"_n_clear",
       [&vm](TScriptValue& r, int32_t n) {
         if (n >= 1) ListArg(vm, r).Clear();
       }},
      {"native_delete",
       [&vm](TScriptValue& r, int32_t n) {
         if (n >= 2) ListArg(vm, r).Delete(ValToInt(ArgAt(r, 2)));
       }},
      {"_n_pack",
       [&vm](TScriptValue& r, int32_t n) {
         if (n < 1) return;
         TElementList& list = ListArg(vm, r);
         // From the last element to the first: whatever converts to integer 0 goes (null, 0,
         // floats between -1 and 1, host references); objects and other numbers stay.
         for (int64_t i = static_cast<int64_t>(list.Count()) - 1; i >= 0; --i)
           if (ValToInt(list.At(i)) == 0) list.Delete(i);
       }},
  };
}

}  // namespace kelvo
