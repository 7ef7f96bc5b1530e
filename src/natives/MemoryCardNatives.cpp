#include <memory>

#include "natives/FileNatives.h"
#include "natives/MemCard.h"
#include "resources/KelvoSystem.h"
#include "vm/Conversions.h"
#include "vm/Strings.h"

namespace kelvo {
namespace {

// A memory card as a script holds it: the file it was loaded from. The file is read on every
// get and rewritten on every set.
class TMemCard : public THostObject {
 public:
  static constexpr THostKind kHostKind = THostKind::MemoryCard;
  TMemCard(THostRegistry& hosts, std::string fileName)
      : THostObject(hosts, kHostKind), cardFileName(std::move(fileName)) {}
  std::string HostClassName() const override { return "TMemCard"; }

  std::string cardFileName;
};

// The text of a file name argument: a string, or the text body a string holds.
std::string NameText(const TNativeArgs& args, int32_t i) {
  if (TfString* body = args.HostOrNull<TfString>(i)) return body->Text;
  return args.Str(i);
}

// The card file a script names: inside the page's folder (a name that leads out of it or
// through a link raises), with the copies a save that was cut short left beside it removed.
std::string CardPath(TKelvoSystem& system, const std::string& name) {
  std::string path = GameFilePath(system, name);
  RemoveStaleCardCopies(path);
  return path;
}

}  // namespace

TNativeBindings MemoryCardNatives(TKelvoSystem& system) {
  TVirtualMachine& vm = system.Vm;
  return {
      {"_n_load", 1,
       [&system, &vm](TScriptValue& result, int32_t n) {
         const std::string name = NameText(TNativeArgs(vm, result, n), 1);
         system.Diagnostics.LogLine(name);
         std::string path = CardPath(system, name);
         auto card = std::make_unique<TMemCard>(vm.Hosts(), std::move(path));
         SetHost(result, vm.Hosts().Adopt(std::move(card))->HostHandle());
       }},
      {"_n_unload", 1,
       [&vm](TScriptValue& result, int32_t n) {
         if (auto* card = TNativeArgs(vm, result, n).HostOrNull<TMemCard>(1))
           vm.Hosts().Free(card->HostHandle());
       }},
      {"_n_get", 2,
       [&vm](TScriptValue& result, int32_t n) {
         const TNativeArgs args(vm, result, n);
         const TMemCard& card = args.Host<TMemCard>(1);
         SetString(vm, result, getCardEntry(card.cardFileName, args.Str(2)));
       }},
      {"_n_set", 3,
       [&vm](TScriptValue& result, int32_t n) {
         const TNativeArgs args(vm, result, n);
         const TMemCard& card = args.Host<TMemCard>(1);
         setCardEntry(card.cardFileName, args.Str(2), args.Str(3));
       }},
  };
}

}  // namespace kelvo
