#pragma once
// The game's window as the player sees it: a caption, a client area that shows frames, and
// the user's input as events. The SDL implementation lives in platform/sdl/; nothing else
// needs a display.
#include <cstdint>
#include <string>

#include "platform/Surface.h"

namespace kelvo {

// What the window reports. Keys come as Windows virtual-key codes.
class TWindowEvents {
 public:
  virtual ~TWindowEvents() = default;
  virtual void KeyChanged(int virtualKey, bool down) = 0;
  virtual void MouseMoved(int32_t x, int32_t y, bool left, bool right) = 0;
  virtual void MousePressed(int32_t x, int32_t y, bool left, bool right, bool rightButton) = 0;
  virtual void MouseReleased(int32_t x, int32_t y, bool rightButton) = 0;
  virtual void Closed() = 0;
};

class TGameWindow {
 public:
  virtual ~TGameWindow() = default;
  // Shows the top-left width x height of the frame in the game area.
  virtual void Present(const TSurface& frame, int32_t width, int32_t height) = 0;
  virtual void SetCaption(const std::string& utf8) = 0;
  // The game area's size (the status bar lies below it).
  virtual void SetGameSize(int32_t width, int32_t height) = 0;
  // Hands the events waiting to `sink`, waiting at most `timeoutMs` for the first one.
  // Answers whether any event came.
  virtual bool PumpEvents(TWindowEvents& sink, double timeoutMs) = 0;
};

}  // namespace kelvo
