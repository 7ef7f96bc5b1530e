#pragma once
// Finding the body of a string record, written inline for the code that does it on every use
// of a value (the strings' own code and the hash tables' string keys); Strings.h offers the
// same as out-of-line functions (StringBodyOf, StringBody) to everyone else.
#include <cstdint>

#include "vm/Strings.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

// The slot of the instance's "_body" member, or -1 when its record has none.
[[gnu::always_inline]] inline int32_t StringBodySlot(const TVirtualMachine& vm,
                                                     const TInstance& inst) {
  int32_t slot = inst.Class->FindMember(vm.Symbols().BodySymbol(), vm.BodySlotHint());
  return slot >= 0 && static_cast<uint32_t>(slot) < inst.MemberCount ? slot : -1;
}

// The string body a "_body" value refers to, or nullptr.
[[gnu::always_inline]] inline TfString* StringBodyIn(const TVirtualMachine& vm,
                                                     const TScriptValue& body) {
  if (body.Tag != vkHost) return nullptr;
  THostObject* host = vm.Hosts().Find(body.Host);
  return host && host->HostKind() == THostKind::String ? static_cast<TfString*>(host) : nullptr;
}

// The body a string instance holds, or nullptr.
[[gnu::always_inline]] inline TfString* FindStringBody(const TVirtualMachine& vm,
                                                       const TInstance& inst) {
  const int32_t slot = StringBodySlot(vm, inst);
  return slot >= 0 ? StringBodyIn(vm, inst.Members()[slot]) : nullptr;
}

}  // namespace kelvo
