#pragma once
// Scripted input for the devices besides the keyboard and the main window's mouse handlers:
// joystick positions and buttons, the cursor following the scripted mouse, text typed into
// the open input box and its buttons. Headless runs deliver their input script through it.
#include "app/InputScript.h"

namespace kelvo {

class TKelvoSystem;
class TInputDevices;

// The input devices of the system's native library; nullptr when it has none (a system
// without the player's natives).
TInputDevices* InputDevicesOf(TKelvoSystem& system);

// Hands the event to the scripted devices: joystick events set the scripted joysticks, mouse
// events move the recorded cursor, text and the OK and Cancel buttons go to the input box.
// Key events are not theirs and are left alone.
void DeliverToDevices(TKelvoSystem& system, const TInputEvent& event);

}  // namespace kelvo
