#pragma once
// The game's window as the player sees it: a caption, a client area that shows the pictures
// the player composes (the game area with the menu bar above, the status bar below and the
// player's own windows over them), the cursor over it, text input through the system's input
// method, desktop full screen, and the user's input as events. The SDL implementation lives
// in platform/sdl/; nothing else needs a display.
#include <cstdint>
#include <string>

#include "platform/Surface.h"

namespace kelvo {

// What the window reports. Keys come as Windows virtual-key codes; positions in pixels of the
// pictures shown, whatever the window's scale.
class TWindowEvents {
 public:
  virtual ~TWindowEvents() = default;
  // A key went down or up (automatic repeats are not changes): the key state, which is the
  // same whichever of the player's windows has the focus, as the asynchronous key state is.
  virtual void KeyChanged(int virtualKey, bool down) = 0;
  // A key press, automatic repeats included: editing in the player's own windows.
  virtual void KeyTyped(int virtualKey) {}
  // While text input is on: text typed (UTF-8, after the input method), and the text the
  // input method is composing (empty when it is done).
  virtual void TextTyped(const std::string& utf8) {}
  virtual void TextComposing(const std::string& utf8) {}
  virtual void MouseMoved(int32_t x, int32_t y, bool left, bool right) = 0;
  virtual void MousePressed(int32_t x, int32_t y, bool left, bool right, bool rightButton) = 0;
  virtual void MouseReleased(int32_t x, int32_t y, bool rightButton) = 0;
  // The wheel turned by whole notches: positive away from the user.
  virtual void MouseWheel(int32_t notches) {}
  virtual void Closed() = 0;
  // The window lost or regained the keyboard focus (another program is in front, or ours is
  // again): a game in the background runs its frame loop slower.
  virtual void ApplicationActive(bool active) {}
};

class TGameWindow {
 public:
  virtual ~TGameWindow() = default;
  // Shows the top-left width x height of the picture as the whole client area, sized to it.
  virtual void Present(const TSurface& picture, int32_t width, int32_t height) = 0;
  virtual void SetCaption(const std::string& utf8) = 0;
  // Hands the events waiting to `sink`, waiting at most `timeoutMs` for the first one.
  // Answers whether any event came.
  virtual bool PumpEvents(TWindowEvents& sink, double timeoutMs) = 0;

  // The cursor, in pixels of the client picture.
  virtual bool CursorPosition(int32_t& x, int32_t& y) = 0;
  virtual void MoveCursor(int32_t x, int32_t y) = 0;
  virtual void ShowCursor(bool visible) = 0;
  // The pointer's shape: the hand over something that opens a page when clicked, else the
  // arrow.
  virtual void SetHandPointer(bool hand) {}

  // Text input through the input method on (its candidate window placed by `caret`, in
  // pixels of the client picture) or off.
  virtual void SetTextInput(bool on, TRect caret) = 0;
  // The clipboard's text (UTF-8), empty when it holds none.
  virtual std::string ClipboardText() { return {}; }

  // Desktop full screen on or off; off returns to the window's size and place before.
  virtual void SetFullscreen(bool on) = 0;
  virtual bool Fullscreen() const = 0;
};

}  // namespace kelvo
