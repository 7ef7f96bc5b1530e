/*
 * Boots for play in order: the sound system, startSystem, then startProject. A sound failure is
 * only reported; a project failure is reported, clears Booting and answers false.
 */
#include "app/PlayBoot.h"

#include "platform/Errors.h"
#include "platform/TerminalText.h"
#include "resources/Boot.h"
#include "resources/KelvoSystem.h"
#include "sound/SoundSystem.h"

namespace kelvo {

bool BootForPlay(TKelvoSystem& system, TSoundSystem& sound, const std::vector<std::string>& args) {
  try {
    sound.StartSystem();  // the tone table comes before the kernel
  } catch (...) {
    WriteTerminalMessage("kelvo: ", CaughtErrorText());
  }
  // Outside any try here, so an error of startSystem reaches the caller.
  startSystem(system, args);
  try {
    startProject(system);
  } catch (...) {
    WriteTerminalMessage("kelvo: the kernel did not boot: ", CaughtErrorText());
    system.Boot.Booting = false;
    return false;
  }
  return true;
}

}  // namespace kelvo
