#pragma once
// The game's window as the player sees it: a caption, a client area that shows pictures the
// player composes (the game area with the menu bar above and the status bar below), the
// cursor over it, a dialog window beside it (the input box), and the user's input as events.
// The SDL implementation lives in platform/sdl/; nothing else needs a display.
#include <cstdint>
#include <string>

#include "platform/Surface.h"

namespace kelvo {

// What the window reports. Keys come as Windows virtual-key codes; positions in pixels of the
// pictures shown, whatever the window's scale.
class TWindowEvents {
 public:
  virtual ~TWindowEvents() = default;
  // The key state, whichever window has the focus (as the asynchronous key state is).
  virtual void KeyChanged(int virtualKey, bool down) = 0;
  virtual void MouseMoved(int32_t x, int32_t y, bool left, bool right) = 0;
  virtual void MousePressed(int32_t x, int32_t y, bool left, bool right, bool rightButton) = 0;
  virtual void MouseReleased(int32_t x, int32_t y, bool rightButton) = 0;
  virtual void Closed() = 0;
  // The program's windows lost or regained the keyboard focus (another program is in front,
  // or one of ours is again): a game in the background runs its frame loop slower.
  virtual void ApplicationActive(bool active) {}
  // The dialog window: a key pressed while it has the focus, text typed into it (UTF-8, after
  // the input method), the text the input method is composing (empty when done), a click,
  // and its close box.
  virtual void DialogKey(int virtualKey) {}
  virtual void DialogText(const std::string& utf8) {}
  virtual void DialogComposition(const std::string& utf8) {}
  virtual void DialogClicked(int32_t x, int32_t y) {}
  virtual void DialogClosed() {}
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

  // The dialog window: shown (created on first use, centred over the main window) with the
  // picture as its client area and the caption, taking text through the input method; the
  // text cursor's rectangle places the input method's candidate window. Hidden again.
  virtual void ShowDialog(const TSurface& picture, const std::string& captionUtf8,
                          TRect textCursor) = 0;
  virtual void HideDialog() = 0;
};

}  // namespace kelvo
