#pragma once
// The MIDI player link over the shared block "KelvoMidiShare" and the player's
// local socket (platform/MidiShare.h). File paths are sent to the player as absolute host
// paths, since it runs in a directory of its own.
#include <memory>

#include "sound/MidiLink.h"

namespace kelvo {

std::unique_ptr<TMidiLink> MakeMidiPlayerLink();

}  // namespace kelvo
