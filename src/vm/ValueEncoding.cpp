/*
 * Turns a script cell into its 8 stored bytes and back. PayloadWord reduces the cell to one 32-bit
 * word according to its tag, and EncodeValue lays that word out low byte first after the tag and
 * three zero bytes. DecodeValue checks the zero bytes, rebuilds the word and turns object and cell
 * handles back into pointers through the machine's tables. A bad handle, a non-zero filler byte or
 * an unknown tag all raise the same malformed-value error.
 */
#include "vm/ValueEncoding.h"

#include <cstring>

#include "platform/ShiftJis.h"
#include "values/ScriptError.h"
#include "vm/VirtualMachine.h"
#include "platform/Texts.h"

namespace kelvo {

namespace {

// Ints keep their two's-complement bits and floats their four raw bytes, so both come back bit for
// bit; a null object or null reference is written as handle 0.
uint32_t PayloadWord(TVirtualMachine& vm, const TScriptValue& v) {
  switch (v.Tag) {
    case vkInt:
      return static_cast<uint32_t>(v.Int);
    case vkFloat: {
      uint32_t bits;
      std::memcpy(&bits, &v.Float, 4);
      return bits;
    }
    case vkObject:
      return v.Object ? v.Object->Handle : 0;
    case vkRef: {
      if (!v.Ref) return 0;
      // A handle of 0 means the cell table gave this pointer no handle, and such a pointer cannot
      // be written.
      uint32_t handle = vm.Cells().HandleOf(v.Ref);
      if (!handle) throw EScriptError(Say(TText::CannotEncodeReference));
      return handle;
    }
    case vkHost:
      return v.Host;
    // Null and any other tag carry no payload.
    default:
      return 0;
  }
}

[[noreturn]] void ThrowBadCell() { throw EScriptError(Say(TText::MalformedValue)); }

}  // namespace

TEncodedValue EncodeValue(TVirtualMachine& vm, const TScriptValue& v) {
  const uint32_t word = PayloadWord(vm, v);
  return TEncodedValue{v.Tag,
                       0,
                       0,
                       0,
                       static_cast<uint8_t>(word),
                       static_cast<uint8_t>(word >> 8),
                       static_cast<uint8_t>(word >> 16),
                       static_cast<uint8_t>(word >> 24)};
}

TScriptValue DecodeValue(const TVirtualMachine& vm, const uint8_t* bytes) {
  // Example: tag vkInt with payload bytes 01 02 00 00 makes word 0x0201, which decodes to
  // IntValue(513).
  if (bytes[1] || bytes[2] || bytes[3]) ThrowBadCell();
  const uint32_t word = uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8 | uint32_t(bytes[6]) << 16 |
                        uint32_t(bytes[7]) << 24;
  switch (bytes[0]) {
    case vkNull:
      return NullValue();
    case vkInt:
      return IntValue(static_cast<int32_t>(word));
    case vkFloat: {
      float f;
      std::memcpy(&f, &word, 4);
      return FloatValue(f);
    }
    case vkObject: {
      // A handle that finds no record, including 0 for a null object, is rejected rather than
      // decoded to null.
      TInstance* inst = vm.InstanceFromHandle(word);
      if (!inst) ThrowBadCell();
      // The object comes back without a count, matching the raw cell that the header describes.
      return UncountedObjectValue(inst);
    }
    case vkRef: {
      TScriptValue* cell = vm.Cells().Find(word);
      if (!cell) ThrowBadCell();
      return RefValue(cell);
    }
    case vkHost:
      return HostValue(word);
    default:
      ThrowBadCell();
  }
}

}  // namespace kelvo
