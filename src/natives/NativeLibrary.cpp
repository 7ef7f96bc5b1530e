/*
 * Gathers the bindings of every native library file into a map from class name to native name, and
 * answers the boot's lookups from it. The constructor first builds the shared state those natives
 * work on (core, sound, ranking, input, system host), then adds each class's list. Lists added
 * under one class merge, and a row replaces an earlier one of the same name.
 */
#include "natives/NativeLibrary.h"

#include "graphics/Graphics.h"
#include "natives/FileNatives.h"
#include "natives/HashTableNatives.h"
#include "natives/PageNatives.h"
#include "natives/ResourceNatives.h"
#include "natives/SoundNatives.h"
#include "natives/SpriteNatives.h"
#include "natives/StringNatives.h"
#include "natives/SystemNatives.h"
#include "resources/KelvoSystem.h"

namespace kelvo {

TNativeLibrary::TNativeLibrary(TKelvoSystem& system)
    : core_(system.Tree, system.Keys, system.Random),
      sound_(std::make_unique<TSoundSystem>(system.Vm.Hosts(), system.ProgramDir())),
      headless_(system.Diagnostics) {
  // Sound messages go to the system's diagnostics log; the lambda holds the system by reference,
  // so the system must outlive the library.
  sound_->LogLine = [&system](const std::string& text) { system.Diagnostics.LogLine(text); };
  Add("classes.lang.Object", core_.ObjectNatives());
  Add("classes.lang.Array", core_.ArrayNatives());
  Add("classes.lang.Process", core_.ProcessNatives());
  Add("classes.lang.String", StringNatives(system.Tree));
  Add("classes.lang.Object", GeneratorObjectNatives(system.Tree));
  Add("classes.lang.Boot", BootNatives(system));
  Add("classes.game.Char", CharNatives(system.Tree));
  Add("classes.lang.CMML", CMMLNatives(system.Tree));
  Add("classes.customres.CustomResource", CustomResourceNatives(system.Tree));
  Add("BuiltInResource", BuiltInResourceNatives(system.Tree));
  Add("AbstractHashTable", AbstractHashTableNatives(system.Vm));
  Add("LightHashTable", LightHashTableNatives(system.Vm));
  Add("HashTable", HashTableNatives(system.Vm));
  Add("SoundEffect", SoundEffectNatives(system.Vm, *sound_));
  Add("BGM", BgmNatives(system.Vm, *sound_));
  Add("MediaPlayer", MediaPlayerNatives(system.Vm, *sound_));
  Add("FileReader", FileReaderNatives(system));
  Add("FileWriter", FileWriterNatives(system));
  Add("ResourceReader", ResourceReaderNatives(system));
  Add("ResourceWriter", ResourceWriterNatives(system));
  Add("MemoryCard", MemoryCardNatives(system));
  Add("BinWriter", BinWriterNatives(system));
  Add("BinReader", BinReaderNatives(system));
  Add("System", SystemNatives(systemHost_));
  Add("Ranking", RankingNatives(system, ranking_, systemHost_));
  Add("JoyStick", JoyStickNatives(system.Vm, input_));
  Add("MouseManager", MouseManagerNatives(system, input_));
  Add("InputBox", InputBoxNatives(system.Vm, input_));
  Add("Page", PageNatives(system));
  Add("ProjectManager", ProjectManagerNatives(system));
  // The drawing natives are added only when the system already has graphics; without them Find
  // answers nullptr for those names.
  if (TGraphics* graphics = TGraphics::Of(system)) {
    Add("classes.lang.Object", ObjectDrawingNatives());
    Add("classes.scr.Sprite", SpriteNatives(*graphics, system.Vm));
    Add("Window", WindowNatives(*graphics, system.Vm));
    Add("Panel", PanelNatives(*graphics, system.Vm));
  }
}

void TNativeLibrary::Add(const std::string& className, const TNativeBindings& bindings) {
  auto& natives = byClass_[className];
  for (const TNativeBinding& b : bindings) natives[b.Name] = b;
}

const TNativeBinding* TNativeLibrary::Find(std::string_view className,
                                           std::string_view name) const {
  // Both maps compare with std::less<>, so string_view keys are looked up without building a
  // std::string; the pointer answered points into the map and lives as long as the library.
  auto cls = byClass_.find(className);
  if (cls == byClass_.end()) return nullptr;
  auto native = cls->second.find(name);
  return native == cls->second.end() ? nullptr : &native->second;
}

void InstallNativeLibrary(TKelvoSystem& system) {
  // Assigning replaces and destroys any library the system held, so rows found in it before no
  // longer exist.
  system.Natives = std::make_unique<TNativeLibrary>(system);
}

}  // namespace kelvo
