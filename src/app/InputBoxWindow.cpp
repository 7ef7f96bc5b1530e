/*
 * Passes the window's events on to the box: typed text ends any composition and is typed in, the
 * close box closes the box, and the editing keys call the box's matching actions.
 */
#include "app/InputBoxWindow.h"

#include "natives/InputNatives.h"

namespace kelvo {

bool TInputBoxWindow::IsOpen() const { return box_.Visible(); }

void TInputBoxWindow::Text(const std::string& utf8) {
  composing_.clear();
  box_.Type(utf8);
}

void TInputBoxWindow::Closed() {
  composing_.clear();
  box_.Close();
}

bool TInputBoxWindow::KeyTyped(int virtualKey) {
  // While the input method composes, every key counts as handled, so none of them reaches the box.
  if (!composing_.empty()) return true;
  switch (virtualKey) {
    case 0x0D:
      box_.Ok();
      break;
    case 0x1B:
      box_.Cancel();
      break;
    case 0x08:
      box_.Backspace();
      break;
    case 0x2E:
      box_.Delete();
      break;
    case 0x25:
      box_.CaretLeft();
      break;
    case 0x27:
      box_.CaretRight();
      break;
    case 0x24:
      box_.CaretHome();
      break;
    case 0x23:
      box_.CaretEnd();
      break;
    case 'V':
      // Pastes only when both callbacks are set and Ctrl is held; otherwise V is left unhandled.
      if (!CtrlHeld || !CtrlHeld() || !Clipboard) return false;
      box_.Type(Clipboard());
      break;
    default:
      return false;
  }
  return true;
}

}  // namespace kelvo
