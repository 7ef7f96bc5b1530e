#pragma once
// Whether the SDL window is shown by X without a window manager (a bare X server such as
// Xvfb): nobody then resizes a window that asks for full screen, so the window does it itself.
struct SDL_Window;

namespace kelvo {

bool WithoutWindowManager(SDL_Window* window);

}  // namespace kelvo
