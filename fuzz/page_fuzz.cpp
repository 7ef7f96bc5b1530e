// Page files as the player loads them: a fresh system on a program directory with the
// kernel, the input written as a page file of a game folder (beside a class source and a
// project file the pages may name), the whole page load sequence (project, class merging,
// compiling, patterns, page globals), and saving the page back. Any input must end in a
// loaded page or in messages and errors, never in a fault.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>

#include "FuzzSystem.h"
#include "platform/Files.h"
#include "resources/Boot.h"
#include "resources/KelvoSystem.h"
#include "resources/ProjectManager.h"

namespace {

// A program directory with a copy of the kernel and a game folder, made once.
const std::string& ProgramDir() {
  static const std::string dir = [] {
    const std::filesystem::path root(kelvo::fuzz::NewProgramDir("kelvo-page-fuzz"));
    std::filesystem::create_directories(root / "game");
    const auto write = [&root](const char* name, const char* text) {
      if (!kelvo::WriteFileBytes(kelvo::FromPosixPath((root / "game" / name).string()), text))
        std::abort();
    };
    write("Ball.kelvo", "extends classes.game.Char;\nfunction hop() { y -= 1; }\n");
    write("other.cmml", kelvo::kEmptyPageTemplate);
    return kelvo::FromPosixPath(root.string());
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kelvo;
  const std::string game = ProgramDir() + "\\game";
  const std::string page = game + "\\page.cmml";
  // Each input starts from the same folder: no project file left by the input before.
  DeleteFile(game + "\\default.kelvoprj");
  if (!WriteFileBytes(page, std::string(reinterpret_cast<const char*>(data), size))) std::abort();

  auto system = fuzz::NewBootedSystem(ProgramDir());
  TPrjManager& projects = system->Projects;
  try {
    projects.loadPage(page);
  } catch (const EKelvoError&) {
    // compile and initialisation errors of the page's classes end the load
  }
  projects.SavePage();
  projects.requestOpen("other.cmml", false);
  projects.processRequest();
  system.reset();
  return 0;
}
