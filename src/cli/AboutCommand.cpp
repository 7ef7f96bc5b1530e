// kelvo about [PAGE.cmml | PROJECT.kelvoprj]: the About window's fields as lines.
#include <cstdio>
#include <memory>
#include <string>

#include "app/AboutWindow.h"
#include "cli/CommandOutput.h"
#include "cli/CommandSystem.h"
#include "cli/Commands.h"
#include "platform/Files.h"
#include "platform/Paths.h"
#include "platform/ShiftJis.h"
#include "resources/Boot.h"
#include "resources/KelvoSystem.h"

namespace kelvo::cli {

namespace {

// The project a page or project file names: the file itself, or default.kelvoprj beside the
// page.
std::string ProjectFileOf(const std::string& systemPath) {
  if (LowerCaseSjis(ExtractFileExt(systemPath)) == ".kelvoprj") return systemPath;
  return ResolvePath("default.kelvoprj", ExtractFileDir(systemPath));
}

}  // namespace

int RunAbout(const TOptions& options, const char* path) {
  std::unique_ptr<TKelvoSystem> system = CreateCommandSystem(options);
  std::string project = ResolvePath("Usr\\default.kelvoprj", system->ProgramDir());
  if (path) {
    const std::string given = AbsoluteSystemPath(path);
    if (!FileExists(given)) {
      std::fprintf(stderr, "kelvo about: %s: no such file\n", path);
      return 1;
    }
    project = ProjectFileOf(given);
  }
  if (!BootForCommand(*system, "about")) return 1;
  // A page without a project shows empty fields; nothing is written.
  if (FileExists(project)) system->Projects.openProject(project);
  TCommandOutput out("about");
  for (const TAboutField& field : ProjectAboutFields(*system))
    out.WriteUtf8Line(Utf8ToSjis(field.Label) + ": " + field.Value);
  out.Write("Kelvo-kernel-ID : " + KernelIdText(*system) + "\n");
  out.Write(KelvoTitleText() + "\n");
  return out.Finish() ? 0 : 1;
}

}  // namespace kelvo::cli
