/*
 * BinWriter and BinReader natives: a writer collects 32-bit integers as little-endian bytes in a
 * host object and hands them out as base64 text, and a reader decodes such text into bytes and
 * reads integers back from a moving position. Each stream is created by _n_init, which gives the
 * host registry ownership and returns a host reference. The script passes that reference as
 * argument 1 to the other natives until _n_free destroys the stream.
 */
#include <memory>
#include <string>

#include "natives/FileNatives.h"
#include "platform/LittleEndian.h"
#include "platform/PzConv.h"
#include "resources/KelvoSystem.h"
#include "vm/Conversions.h"
#include "vm/Strings.h"

namespace kelvo {
namespace {

// The bytes a BinWriter has collected.
class TBinaryOutputStream : public THostObject {
 public:
  static constexpr THostKind kHostKind = THostKind::BinaryOutput;
  explicit TBinaryOutputStream(THostRegistry& hosts) : THostObject(hosts, kHostKind) {}
  std::string HostClassName() const override { return "TBinaryOutputStream"; }
  std::string Bytes;
};

// The decoded bytes a BinReader reads, and its read position.
class TBinaryInputStream : public THostObject {
 public:
  static constexpr THostKind kHostKind = THostKind::BinaryInput;
  TBinaryInputStream(THostRegistry& hosts, std::string bytes)
      : THostObject(hosts, kHostKind), Bytes(std::move(bytes)) {}
  std::string HostClassName() const override { return "TBinaryInputStream"; }
  std::string Bytes;
  size_t Position = 0;
};

// Hands the object to the host registry, which owns it from then on, and overwrites the result
// cell (the receiver on entry) with a host reference to its handle.
template <class T>
void Adopt(TVirtualMachine& vm, TScriptValue& result, std::unique_ptr<T> object) {
  SetHost(result, vm.Hosts().Adopt(std::move(object))->HostHandle());
}

// _n_free (one argument): destroys the stream of argument 1; one freed already is left alone.
template <class T>
TNativeCallback FreeNative(TVirtualMachine& vm) {
  return [&vm](TScriptValue& result, int32_t n) {
    if (T* stream = TNativeArgs(vm, result, n).HostOrNull<T>(1))
      vm.Hosts().Free(stream->HostHandle());
  };
}

}  // namespace

TNativeBindings BinWriterNatives(TKelvoSystem& system) {
  TVirtualMachine& vm = system.Vm;
  return {
      {"_n_init", 0,
       [&vm](TScriptValue& result, int32_t) {
         Adopt(vm, result, std::make_unique<TBinaryOutputStream>(vm.Hosts()));
       }},
      {"_n_writeInt", 2,
       [&vm](TScriptValue& result, int32_t n) {
         const TNativeArgs args(vm, result, n);
         // Four bytes, lowest first: the value 258 appends 02 01 00 00.
         AppendInt32LE(args.Host<TBinaryOutputStream>(1).Bytes, args.Int(2));
       }},
      {"_n_toB64", 1,
       [&vm](TScriptValue& result, int32_t n) {
         const TBinaryOutputStream& out = TNativeArgs(vm, result, n).Host<TBinaryOutputStream>(1);
         // The answer is the base64 text of every byte written so far; the bytes stay, so a later
         // call repeats them.
         SetString(vm, result, TPzConv::encodeB64(out.Bytes));
       }},
      {"_n_free", 1, FreeNative<TBinaryOutputStream>(vm)},
  };
}

TNativeBindings BinReaderNatives(TKelvoSystem& system) {
  TVirtualMachine& vm = system.Vm;
  return {
      {"_n_init", 1,
       [&vm](TScriptValue& result, int32_t n) {
         std::string bytes = TPzConv::decodeB64(TNativeArgs(vm, result, n).Str(1));
         Adopt(vm, result, std::make_unique<TBinaryInputStream>(vm.Hosts(), std::move(bytes)));
       }},
      {"_n_readInt", 1,
       [&vm](TScriptValue& result, int32_t n) {
         auto& in = TNativeArgs(vm, result, n).Host<TBinaryInputStream>(1);
         char bytes[4] = {};  // bytes past the end count as 0
         // The position stops at the end of the bytes, so a read with only 05 01 left answers 261,
         // and every later read answers 0.
         for (char& c : bytes)
           if (in.Position < in.Bytes.size()) c = in.Bytes[in.Position++];
         SetInt(result, Int32LE(bytes));
       }},
      {"_n_free", 1, FreeNative<TBinaryInputStream>(vm)},
  };
}

}  // namespace kelvo
