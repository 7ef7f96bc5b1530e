/*
 * Runs the checks once for each new page, a pass after it appears, and logs only warning lines not
 * logged before. AfterPass marks a changed page due, and the next call runs the checks instead of
 * looking again; Reloaded forgets the listed lines and the page seen, so everything is listed
 * again.
 */
#include "app/PageChecks.h"

#include "platform/Errors.h"
#include "resources/KelvoSystem.h"
#include "resources/PageCheck.h"
#include "resources/TextFile.h"

namespace kelvo {

void TPageChecks::AfterPass() {
  if (due_) {
    due_ = false;
    Run();
    return;
  }
  const TBootState& boot = system_.Boot;
  const std::string& playing =
      boot.classPageFile.empty() ? boot.currentPageFile : boot.classPageFile;
  // A class played alone counts before the page; an empty name is noted as seen without making
  // checks due.
  if (playing == seen_) return;
  seen_ = playing;
  due_ = !playing.empty();
}

void TPageChecks::Reloaded() {
  listed_.clear();
  seen_.clear();
  due_ = false;
}

void TPageChecks::Run() {
  try {
    const std::string& file = system_.Boot.classPageFile;
    // Compile errors were reported as the page loaded: they are not reported again.
    const TCheckResult result =
        file.empty()
            ? CheckLoadedPage(system_)
            : CheckClassSource(system_, file, LoadJoinedLines(system_.Diagnostics, file), false);
    // listed_ keeps a warning shared by several pages from being logged twice.
    for (const TCheckWarning& warning : result.Warnings)
      if (std::string line = WarningLine(warning); listed_.insert(line).second)
        system_.Diagnostics.LogLine(line);
  } catch (...) {
    // The game goes on without its warnings.
    system_.Diagnostics.LogLine("the page's checks stopped: " + CaughtErrorText());
  }
}

}  // namespace kelvo
