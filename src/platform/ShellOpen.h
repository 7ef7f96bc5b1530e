#pragma once
// Opening a document or a web page with the user's preferred program, through xdg-open. The
// target is passed as one argument, never through a shell. A target a game supplies is first
// judged by JudgeOpenTarget (platform/OpenPolicy.h); only what it allows comes here.
#include <string>

namespace kelvo {

// Starts `xdg-open target` (found on PATH) without waiting for it; false when it could not be
// started.
bool ShellOpen(const std::string& target);

}  // namespace kelvo
