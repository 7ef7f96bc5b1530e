#pragma once
// natives/ holds the host side of the kernel classes, one file per class family. It may
// include every folder up to resources/ (and graphics/ and sound/ as they come).
//
// The player's native library: every host callback the natives files provide, by the class
// the binding table binds them on. InstallNativeLibrary gives a system its library before
// the boot; natives that are not built keep their placeholders. The drawing natives are
// there when the system's graphics were installed first.
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "natives/CoreNatives.h"
#include "natives/InputNatives.h"
#include "natives/Ranking.h"
#include "natives/SystemHost.h"
#include "platform/Clock.h"
#include "resources/BindingTable.h"
#include "sound/SoundSystem.h"

namespace kelvo {

class TKelvoSystem;

class TNativeLibrary : public TNativeSource {
 public:
  explicit TNativeLibrary(TKelvoSystem& system);
  const TNativeBinding* Find(std::string_view className, std::string_view name) const override;
  // The sound state and the sequencer the sound natives work on.
  TSoundSystem& Sound() { return *sound_; }

  // The System and Ranking natives' host: headless until the window installs its own.
  void UseSystemHost(TSystemHost& host) { systemHost_.Use(host); }
  THeadlessSystemHost& HeadlessHost() { return headless_; }
  // The joysticks, cursor and input box of the input natives.
  TInputDevices& Input() { return input_; }

 private:
  void Add(const std::string& className, const TNativeBindings& bindings);

  TCoreNatives core_;
  std::unique_ptr<TSoundSystem> sound_;
  TRealClock clock_;
  TRanking ranking_{clock_};
  THeadlessSystemHost headless_;
  TSystemHostSwitch systemHost_{headless_};
  TInputDevices input_;
  std::map<std::string, std::map<std::string, TNativeBinding, std::less<>>, std::less<>> byClass_;
};

// Installs a new library as the system's native source.
void InstallNativeLibrary(TKelvoSystem& system);

}  // namespace kelvo
