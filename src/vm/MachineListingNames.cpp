/*
 * Turns the raw operands of a code listing into readable text by asking the running machine.
 * Encoded cells are decoded and converted to text, symbols come from the symbol table, and
 * functions and classes are found by handle in the host registry. Every lookup that fails, and
 * every decode that raises, shows as "?".
 */
#include "vm/MachineListingNames.h"

#include "vm/Conversions.h"
#include "vm/ValueEncoding.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

namespace {
// Finds the host object behind a handle and answers it only when its kind matches T, so a handle
// of another kind reads as absent rather than being cast wrongly.
template <class T>
const T* HostOfKind(const TVirtualMachine& vm, uint32_t handle) {
  const THostObject* h = vm.Hosts().Find(handle);
  return h && h->HostKind() == T::kHostKind ? static_cast<const T*>(h) : nullptr;
}
}  // namespace

std::string TMachineListingNames::CellText(uint8_t tag, uint32_t payload) const {
  // Rebuilds the 8-byte cell that DecodeValue reads: the tag in the first byte, three zero bytes,
  // then the payload least significant byte first.
  const uint8_t bytes[8] = {tag,
                            0,
                            0,
                            0,
                            static_cast<uint8_t>(payload),
                            static_cast<uint8_t>(payload >> 8),
                            static_cast<uint8_t>(payload >> 16),
                            static_cast<uint8_t>(payload >> 24)};
  try {
    return ValToText(vm_, DecodeValue(vm_, bytes));
  } catch (const std::exception&) {
    return "?";  // a listing shows what it cannot decode, and goes on
  }
}

std::string TMachineListingNames::SymbolName(uint32_t symbol) const {
  // The cast rejects handles at or above 2^31 together with the negative range: 0x80000000 becomes
  // negative and shows as "?".
  if (static_cast<int32_t>(symbol) < 0 || static_cast<int32_t>(symbol) >= vm_.Symbols().Count())
    return "?";
  return vm_.Symbols().SymbolText(static_cast<int32_t>(symbol));
}

std::string TMachineListingNames::FunctionName(uint32_t function) const {
  const TFunction* f = HostOfKind<TFunction>(vm_, function);
  return f ? f->GetName() : "?";
}

std::string TMachineListingNames::ClassIdentity(uint32_t classHandle) const {
  const TRTTI* cls = HostOfKind<TRTTI>(vm_, classHandle);
  return cls ? cls->IdentityText() : "?";
}

std::string TMachineListingNames::ClassName(uint32_t classHandle) const {
  const TRTTI* cls = HostOfKind<TRTTI>(vm_, classHandle);
  return cls ? cls->Name : "?";
}

}  // namespace kelvo
