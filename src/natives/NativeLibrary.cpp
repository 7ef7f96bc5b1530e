#include "natives/NativeLibrary.h"

#include "graphics/Graphics.h"
#include "natives/HashTableNatives.h"
#include "natives/SpriteNatives.h"
#include "natives/StringNatives.h"
#include "resources/KelvoSystem.h"

namespace kelvo {

TNativeLibrary::TNativeLibrary(TKelvoSystem& system)
    : core_(system.Tree, system.Keys, system.Random) {
  Add("classes.lang.Object", core_.ObjectNatives());
  Add("classes.lang.Array", core_.ArrayNatives());
  Add("classes.lang.Process", core_.ProcessNatives());
  Add("classes.lang.String", StringNatives(system.Tree));
  Add("AbstractHashTable", AbstractHashTableNatives(system.Vm));
  Add("LightHashTable", LightHashTableNatives(system.Vm));
  Add("HashTable", HashTableNatives(system.Vm));
  if (TGraphics* graphics = TGraphics::Of(system)) {
    Add("classes.lang.Object", ObjectDrawingNatives());
    Add("classes.scr.Sprite", SpriteNatives(*graphics, system.Vm));
    Add("Window", WindowNatives(*graphics));
    Add("Panel", PanelNatives(*graphics, system.Vm));
  }
}

void TNativeLibrary::Add(const std::string& className, const TNativeBindings& bindings) {
  auto& natives = byClass_[className];
  for (const TNativeBinding& b : bindings) natives[b.Name] = b.Callback;
}

TNativeCallback TNativeLibrary::Find(std::string_view className, std::string_view name) const {
  auto cls = byClass_.find(className);
  if (cls == byClass_.end()) return {};
  auto native = cls->second.find(name);
  return native == cls->second.end() ? TNativeCallback{} : native->second;
}

void InstallNativeLibrary(TKelvoSystem& system) {
  system.Natives = std::make_unique<TNativeLibrary>(system);
}

}  // namespace kelvo
