#pragma once
// The touch and copy events of scripted input: a file saved as an editor saves it, so that
// headless tests of reload on save change a game's files at a known pass.
#include "app/InputScript.h"

namespace kelvo {

// Copy writes From's bytes into the file; touch leaves it as it is. Either way the file's
// time moves on, at least a second past its last one, so that it counts as saved whatever the
// resolution of the file system's times. std::runtime_error when a file cannot be read or
// written.
void SaveAsAnEditorWould(const TInputEvent& event);

}  // namespace kelvo
