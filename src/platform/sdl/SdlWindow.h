#pragma once
// The game window on SDL: client 560 x 403 (the game area above a 19-pixel status bar),
// black, each frame uploaded into one streaming texture and scaled by a whole factor with
// nearest-neighbour sampling; full screen on request or with Alt+Enter.
#include <memory>
#include <string>

#include "platform/GameWindow.h"

namespace kelvo {

// The window, or nullptr with the reason in `error` (no display, for instance).
std::unique_ptr<TGameWindow> CreateSdlWindow(int scale, bool fullscreen, std::string& error);

// The Windows virtual-key code of an SDL key code; 0 for keys without one.
int VirtualKeyOf(int sdlKeycode);

}  // namespace kelvo
