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
      {"_n_loadSE", 1,
       [&vm, &sound](TScriptValue& result, int32_t n) {
         const std::string path = TNativeArgs(vm, result, n).Str(1);
         SetInt(result, static_cast<int32_t>(sound.LoadEffect(path)));
       }},
      // _n_play(handle): plays the effect; a handle that names no loaded effect plays nothing.
      {"_n_play", 1,
       [&vm, &sound](TScriptValue& result, int32_t n) {
         sound.PlayEffect(static_cast<uint32_t>(TNativeArgs(vm, result, n).Int(1)));
       }},
  };
}

TNativeBindings BgmNatives(TVirtualMachine& vm, TSoundSystem& sound) {
  return {
      // _n_play(path [, loop])
      {"_n_play", 1,
       [&vm, &sound](TScriptValue& result, int32_t n) {
         const TNativeArgs args(vm, result, n);
         std::optional<bool> loop;
         if (args.Has(2)) loop = args.Bool(2);
         sound.PlayBgm(args.Str(1), loop);
       }},
  };
}

TNativeBindings MediaPlayerNatives(TVirtualMachine& vm, TSoundSystem& sound) {
  return {
      {"_n_freeAllSE", 0, [&sound](TScriptValue&, int32_t) { sound.FreeAllEffects(); }},
      {"_n_stop", 0, [&sound](TScriptValue&, int32_t) { sound.StopMusic(); }},
      {"_n_setEnable", 1,
       [&vm, &sound](TScriptValue& result, int32_t n) {
         sound.SetOutput(TNativeArgs(vm, result, n).Bool(1));
       }},
  };
}

}  // namespace kelvo
