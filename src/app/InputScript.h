#pragma once
// app/ holds the player around the system: the frame loop's host, runs with and without a
// window, and the windows of the development side. It may include every folder below cli/.
//
// Scripted input of headless runs: one event per line, delivered before the frame-loop pass
// it names (1-based), through the handlers the window uses.
//   FRAME key down|up VK
//   FRAME mouse move|down|up X Y [left|right]
//   FRAME joy J axis X Y            (positions 0-65535)
//   FRAME joy J button B down|up
//   FRAME text "TEXT"               (typed into the open input box, UTF-8)
//   FRAME inputbox ok|cancel
//   FRAME touch FILE                (FILE saved unchanged, as an editor would)
//   FRAME copy FROM FILE            (FROM's bytes saved as FILE)
// "#" starts a comment outside a quoted text; blank lines are skipped. The files of touch and
// copy are read relative to the folder the script is given with.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Errors.h"

namespace kelvo {

// A line of an input script that does not parse; the message names its line number.
class EInputScriptError : public EKelvoError {
 public:
  using EKelvoError::EKelvoError;
};

struct TInputEvent {
  enum class TKind {
    KeyDown,
    KeyUp,
    MouseMove,
    MouseDown,
    MouseUp,
    JoyAxis,
    JoyButtonDown,
    JoyButtonUp,
    Text,
    InputBoxOk,
    InputBoxCancel,
    Touch,
    Copy
  };
  int64_t Frame = 0;
  TKind Kind = TKind::KeyDown;
  int32_t Key = 0;  // the virtual-key code of key events; the button of joystick buttons
  int32_t Joy = 0;  // the joystick of joystick events
  int32_t X = 0;    // mouse position; joystick axis position
  int32_t Y = 0;
  bool Right = false;  // the button of mouse events (left unless "right")
  std::string Text;    // the text of text events (UTF-8); the file of touch and copy
  std::string From;    // the file copy reads
};

// The events of the script in frame order (lines of one frame keep their order). A line that
// does not parse raises EInputScriptError naming its line number. `fileDir` is the folder
// relative paths of touch and copy are read from (a host path).
std::vector<TInputEvent> ParseInputScript(const std::string& text, const std::string& fileDir = {});

}  // namespace kelvo
