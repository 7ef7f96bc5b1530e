#pragma once
// The game window on SDL: its client area shows the pictures the player composes (560 x 403
// at the start), scaled by a whole factor with nearest-neighbour sampling; full screen on
// request or with Alt+Enter. Keys are reported by Windows virtual-key code
// (platform/VirtualKeys.h). A second window, made when first needed, is the dialog that
// takes text through the system's input method.
#include <memory>
#include <string>

#include "platform/GameWindow.h"

namespace kelvo {

// The window, or nullptr with the reason in `error` (no display, for instance).
std::unique_ptr<TGameWindow> CreateSdlWindow(int scale, bool fullscreen, std::string& error);

}  // namespace kelvo
