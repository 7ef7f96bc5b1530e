#include <memory>
#include <string>

#include "natives/FileNatives.h"
#include "platform/PzConv.h"
#include "resources/KelvoSystem.h"
#include "vm/Conversions.h"
#include "vm/HostAccess.h"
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

template <class T>
void Adopt(TVirtualMachine& vm, TScriptValue& result, std::unique_ptr<T> object) {
  SetHost(result, vm.Hosts().Adopt(std::move(object))->HostHandle());
}

// _n_free: destroys the stream of argument 1; one freed already is left alone.
template <class T>
TNativeCallback FreeNative(TVirtualMachine& vm) {
  return [&vm](TScriptValue& result, int32_t n, int32_t) {
    if (n < 1) return;
    if (T* stream = HostIf<T>(vm.Hosts(), ArgAt(result, 1))) vm.Hosts().Free(stream->HostHandle());
  };
}

}  // namespace

TNativeBindings BinWriterNatives(TKelvoSystem& system) {
  TVirtualMachine& vm = system.Vm;
  return {
      {"_n_init",
       [&vm](TScriptValue& result, int32_t, int32_t) {
         Adopt(vm, result, std::make_unique<TBinaryOutputStream>(vm.Hosts()));
       }},
      {"_n_writeInt",
       [&vm](TScriptValue& result, int32_t n, int32_t) {
         if (n < 2) return;
         auto& out = HostCast<TBinaryOutputStream>(vm, ArgAt(result, 1));
         const auto v = static_cast<uint32_t>(ValToInt(ArgAt(result, 2)));
         for (int i = 0; i < 4; ++i) out.Bytes += static_cast<char>(v >> (8 * i) & 0xFF);
       }},
      {"_n_toB64",
       [&vm](TScriptValue& result, int32_t n, int32_t) {
         if (n < 1) return;
         SetString(vm, result,
                   TPzConv::encodeB64(HostCast<TBinaryOutputStream>(vm, ArgAt(result, 1)).Bytes));
       }},
      {"_n_free", FreeNative<TBinaryOutputStream>(vm)},
  };
}

TNativeBindings BinReaderNatives(TKelvoSystem& system) {
  TVirtualMachine& vm = system.Vm;
  return {
      {"_n_init",
       [&vm](TScriptValue& result, int32_t n, int32_t) {
         if (n < 1) return;
         std::string bytes = TPzConv::decodeB64(ValToText(vm, ArgAt(result, 1)));
         Adopt(vm, result, std::make_unique<TBinaryInputStream>(vm.Hosts(), std::move(bytes)));
       }},
      {"_n_readInt",
       [&vm](TScriptValue& result, int32_t n, int32_t) {
         if (n < 1) return;
         auto& in = HostCast<TBinaryInputStream>(vm, ArgAt(result, 1));
         uint32_t v = 0;
         for (int i = 0; i < 4; ++i, ++in.Position) {
           if (in.Position < in.Bytes.size())
             v |= static_cast<uint32_t>(static_cast<unsigned char>(in.Bytes[in.Position])) << (8 * i);
         }
         SetInt(result, static_cast<int32_t>(v));
       }},
      {"_n_free", FreeNative<TBinaryInputStream>(vm)},
  };
}

}  // namespace kelvo
