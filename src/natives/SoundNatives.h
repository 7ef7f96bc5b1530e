#pragma once
// The natives of the kernel's sound classes over the sound system: "SoundEffect"
// (_n_loadSE, _n_play), "BGM" (_n_play) and "MediaPlayer" (_n_freeAllSE, _n_stop,
// _n_setEnable). Each native that takes arguments does nothing without one.
#include "natives/NativeBinding.h"

namespace kelvo {

class TSoundSystem;
class TVirtualMachine;

TNativeBindings SoundEffectNatives(TVirtualMachine& vm, TSoundSystem& sound);
TNativeBindings BgmNatives(TVirtualMachine& vm, TSoundSystem& sound);
TNativeBindings MediaPlayerNatives(TVirtualMachine& vm, TSoundSystem& sound);

}  // namespace kelvo
