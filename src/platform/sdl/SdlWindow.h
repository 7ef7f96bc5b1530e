#pragma once
// The game window on SDL: its client area shows the pictures the player composes (560 x 423
// at the start: the menu bar, the game area and the status bar), scaled by a whole factor with
// nearest-neighbour sampling, or filling the desktop in full screen. Keys are reported by
// Windows virtual-key code (platform/VirtualKeys.h).
#include <memory>
#include <string>

#include "platform/GameWindow.h"

namespace kelvo {

// The reason a window run cannot start when the system has no display to show a window on.
inline constexpr const char* kNoDisplayMessage =
    "cannot open a window: no display (use --headless)";

// The window, or nullptr with the reason in `error`: kNoDisplayMessage when there is no
// display (SDL would only offer its off-screen or dummy video), else SDL's own message.
std::unique_ptr<TGameWindow> CreateSdlWindow(int scale, bool fullscreen, std::string& error);

}  // namespace kelvo
