#pragma once
// The natives of the kernel classes System (ending the game, the player's version) and
// Ranking (sending scores to a web ranking page).
#include "natives/NativeBinding.h"

namespace kelvo {

class TKelvoSystem;
class TRanking;
class TSystemHost;

// The player's version, 1110 for 1.11.
inline constexpr int32_t kHostVersion = 1110;

// _n_exit, _n_openIDE (there is no development environment to hand over to: it closes the
// program too), _n_version
TNativeBindings SystemNatives(TSystemHost& host);
// _n_openBrowser, _n_setParam, _n_clearParam. The signature takes the kernel's and the
// project's checksums from the system's start state.
TNativeBindings RankingNatives(TKelvoSystem& system, TRanking& ranking, TSystemHost& host);

}  // namespace kelvo
