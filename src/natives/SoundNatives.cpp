#include "natives/SoundNatives.h"

#include <optional>
#include <string>

#include "sound/SoundSystem.h"
#include "vm/Conversions.h"
#include "vm/VirtualMachine.h"

namespace kelvo {

TNativeBindings SoundEffectNatives(TVirtualMachine& vm, TSoundSystem& sound) {
  return {
      // _n_loadSE(path): the effect's handle, 0 when the file is missing or did not load.
      {"_n_loadSE",
       [&vm, &sound](TScriptValue& result, int32_t n) {
         if (n < 1) return;
         const std::string path = ValToText(vm, ArgAt(result, 1));
         SetInt(result, static_cast<int32_t>(sound.LoadEffect(path)));
       }},
      // _n_play(handle): plays the effect; a handle that names no loaded effect plays nothing.
      {"_n_play",
       [&sound](TScriptValue& result, int32_t n) {
         if (n < 1) return;
         sound.PlayEffect(static_cast<uint32_t>(ValToInt(ArgAt(result, 1))));
       }},
  };
}

TNativeBindings BgmNatives(TVirtualMachine& vm, TSoundSystem& sound) {
  return {
      // _n_play(path [, loop])
      {"_n_play",
       [&vm, &sound](TScriptValue& result, int32_t n) {
         if (n < 1) return;
         std::optional<bool> loop;
         if (n >= 2) loop = ValIsTrue(ArgAt(result, 2));
         sound.PlayBgm(ValToText(vm, ArgAt(result, 1)), loop);
       }},
  };
}

TNativeBindings MediaPlayerNatives(TSoundSystem& sound) {
  return {
      {"_n_freeAllSE", [&sound](TScriptValue&, int32_t) { sound.FreeAllEffects(); }},
      {"_n_stop", [&sound](TScriptValue&, int32_t) { sound.StopMusic(); }},
      {"_n_setEnable",
       [&sound](TScriptValue& result, int32_t n) {
         if (n < 1) return;
         sound.SetOutput(ValIsTrue(ArgAt(result, 1)));
       }},
  };
}

}  // namespace kelvo
