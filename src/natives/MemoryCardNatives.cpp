#include <memory>

#include "natives/FileNatives.h"
#include "natives/MemCard.h"
#include "resources/KelvoSystem.h"
#include "vm/Conversions.h"
#include "vm/HostAccess.h"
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
std::string NameText(const TVirtualMachine& vm, const TScriptValue& v) {
  if (TfString* body = HostIf<TfString>(vm.Hosts(), v)) return body->Text;
  return ValToText(vm, v);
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
      {"_n_load",
       [&system, &vm](TScriptValue& result, int32_t n, int32_t) {
         if (n < 1) return;
         const std::string name = NameText(vm, ArgAt(result, 1));
         system.Diagnostics.LogLine(name);
         std::string path = CardPath(system, name);
         auto card = std::make_unique<TMemCard>(vm.Hosts(), std::move(path));
         SetHost(result, vm.Hosts().Adopt(std::move(card))->HostHandle());
       }},
      {"_n_unload",
       [&vm](TScriptValue& result, int32_t n, int32_t) {
         if (n < 1) return;
         if (auto* card = HostIf<TMemCard>(vm.Hosts(), ArgAt(result, 1)))
           vm.Hosts().Free(card->HostHandle());
       }},
      {"_n_get",
       [&vm](TScriptValue& result, int32_t n, int32_t) {
         if (n < 2) return;
         const TMemCard& card = HostCast<TMemCard>(vm, ArgAt(result, 1));
         SetString(vm, result, getCardEntry(card.cardFileName, ValToText(vm, ArgAt(result, 2))));
       }},
      {"_n_set",
       [&vm](TScriptValue& result, int32_t n, int32_t) {
         if (n < 3) return;
         const TMemCard& card = HostCast<TMemCard>(vm, ArgAt(result, 1));
         setCardEntry(card.cardFileName, ValToText(vm, ArgAt(result, 2)),
                      ValToText(vm, ArgAt(result, 3)));
       }},
  };
}

}  // namespace kelvo
