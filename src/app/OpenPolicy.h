#pragma once
// What the player opens on the desktop for a game (its help file, the web address of its
// About window): the rule of platform/OpenPolicy.h, applied to the game's folder. A name the
// player has already resolved to a system path inside that folder (the help file) is judged
// by its name within the folder, as the game gave it.
#include <string>
#include <string_view>

#include "platform/OpenPolicy.h"

namespace kelvo {

class TKelvoSystem;

// The game's folder: the open project's, else the folder of the page loaded last; empty
// when neither is known.
std::string GameFolder(const TKelvoSystem& system);

// JudgeOpenTarget for `target` (Shift-JIS: an address, a name in the game's folder, or a
// system path below `gameFolder`).
TOpenDecision JudgeGameTarget(std::string_view target, std::string_view gameFolder);

}  // namespace kelvo
