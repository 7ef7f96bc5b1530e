#pragma once
// Joysticks 0 and 1 on SDL: game controllers (through SDL's controller mappings) or plain
// joysticks, opened when first read and dropped when unplugged.
#include <memory>

#include "platform/InputDevices.h"

namespace kelvo {

std::unique_ptr<TJoystickSource> MakeSdlJoysticks();

}  // namespace kelvo
