// kelvo check PAGE.cmml | FILE.kelvo: compiles without running and prints the checker's
// warnings, one "FILE:LINE:COLUMN: warning: TEXT" line each.
#include <cstdio>
#include <exception>
#include <string>

#include "cli/CommandOutput.h"
#include "cli/CommandSystem.h"
#include "cli/Commands.h"
#include "cli/SourceFile.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "resources/PageCheck.h"

namespace kelvo::cli {

int RunCheck(const TOptions& options, const char* path) {
  const std::string file = AbsoluteSystemPath(path);
  const bool page = LowerCaseSjis(ExtractFileExt(file)) == ".cmml";
  std::string source;
  if (!page && !ReadSourceFile("check", path, source)) return 2;
  if (page && !FileExists(file)) {
    std::fprintf(stderr, "kelvo check: %s: no such page\n", path);
    return 2;
  }
  TCommandOutput output("check");
  std::unique_ptr<TKelvoSystem> system = CreateCommandSystem(options);
  if (!BootForCommand(*system, "check")) return 2;
  TCheckResult result;
  if (page) {
    // Loaded as a play run loads it, its errors reported as there, but not run.
    try {
      system->Projects.loadPage(file);
    } catch (const std::exception& e) {
      system->Diagnostics.Report(e.what(), true);
    }
    if (!system->Tree.Lookup("usr")) return 2;
    result = CheckLoadedPage(*system);
  } else {
    UseSourceFolderAsPageFolder(*system, path);
    result = CheckClassSource(*system, file, source);
  }
  for (const TCheckWarning& warning : result.Warnings) output.WriteUtf8Line(WarningLine(warning));
  if (!output.Finish() || result.Failed) return 2;
  return result.Warnings.empty() ? 0 : 1;
}

}  // namespace kelvo::cli
