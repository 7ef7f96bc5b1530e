#pragma once
// The natives of Page (changing the scene) and ProjectManager (the open project).
#include "natives/NativeBinding.h"

namespace kelvo {

class TKelvoSystem;

// Page._n_open(file): asks the project manager to open the page once the frame loop has
// finished its pass (in the mode the current page runs in); never inside the call.
TNativeBindings PageNatives(TKelvoSystem& system);
// ProjectManager._n_currentPageName(): the current page's name in the project's page list.
TNativeBindings ProjectManagerNatives(TKelvoSystem& system);

}  // namespace kelvo
