#pragma once
// The start of a play run, native or in the browser: the tone table, the kernel, the project.
#include <string>
#include <vector>

namespace kelvo {

class TKelvoSystem;
class TSoundSystem;

// Loads the tone table (without it the game plays without music), starts the system with
// `args` (the page named on the command line, if any) and boots the project. False, after
// saying so on standard error, when the kernel did not boot; the system is then no longer
// booting.
bool BootForPlay(TKelvoSystem& system, TSoundSystem& sound, const std::vector<std::string>& args);

}  // namespace kelvo
