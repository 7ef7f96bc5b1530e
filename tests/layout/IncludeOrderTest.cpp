// The layers of src/ include one way only: a file may include its own folder and the folders
// below it, never a folder above it or beside it. The library headers of the window and the
// immediate-mode toolkit stay in the folders that put things on the screen. This keeps the
// whole system buildable and testable without a display, and keeps the house straight as it
// grows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "layout/SourceTree.h"
#include "support/ScratchDir.h"

namespace kelvo::testing {
namespace {

namespace fs = std::filesystem;

// Lowest first; folders of one rank (graphics and sound) may not include each other.
// `modules` is the C interface of module libraries, `embedded` the generated data of the
// build: both depend on nothing.
const std::map<std::string, int> kLayerRank = {
    {"platform", 0}, {"modules", 0}, {"embedded", 0}, {"values", 1},    {"code", 2},
    {"vm", 3},       {"grammar", 4}, {"compiler", 5}, {"resources", 6}, {"graphics", 7},
    {"sound", 7},    {"natives", 8}, {"app", 9},      {"cli", 10},
};

// System headers and the folders (paths below src/) that may include them.
struct TLibraryRule {
  const char* headerPrefix;
  std::vector<std::string> allowedIn;
};
const TLibraryRule kLibraryRules[] = {
    // Image decoding and glyph rendering work headless: platform/ keeps them behind its own
    // interfaces; the window is platform/sdl/.
    {"SDL", {"platform/", "app/", "cli/"}},
    {"imgui", {"app/"}},
    // The browser's interfaces belong to the web player alone.
    {"emscripten", {"platform/web/", "cli/web/"}},
};

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// One line per include the order forbids: "FILE: includes TARGET".
std::vector<std::string> ForbiddenIncludes(const fs::path& srcRoot) {
  static const std::regex kQuoted(R"(^\s*#\s*include\s*"([^"]+)\")");
  static const std::regex kAngled(R"(^\s*#\s*include\s*<([^>]+)>)");
  std::vector<std::string> faults;
  for (const auto& [relative, text] : SourceFiles(srcRoot, {".h", ".cpp", ".c", ".inc"})) {
    const std::string folder = relative.substr(0, relative.find('/'));
    const auto own = kLayerRank.find(folder);
    if (own == kLayerRank.end()) {
      faults.push_back(relative + ": lies in no layer");
      continue;
    }
    std::istringstream in(text);
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
      if (std::regex_search(line, m, kQuoted)) {
        const std::string target = m[1];
        const size_t slash = target.find('/');
        if (slash == std::string::npos) continue;  // a header beside the file
        const auto other = kLayerRank.find(target.substr(0, slash));
        if (other == kLayerRank.end()) {
          faults.push_back(relative + ": includes " + target + " (no layer)");
        } else if (other->first != folder && other->second >= own->second) {
          faults.push_back(relative + ": includes " + target);
        }
      } else if (std::regex_search(line, m, kAngled)) {
        const std::string header = m[1];
        for (const TLibraryRule& rule : kLibraryRules) {
          if (!StartsWith(header, rule.headerPrefix)) continue;
          bool allowed = false;
          for (const std::string& prefix : rule.allowedIn) allowed |= StartsWith(relative, prefix);
          if (!allowed) faults.push_back(relative + ": includes <" + header + ">");
        }
      }
    }
  }
  return faults;
}

TEST(IncludeOrder, TheSourceTreeIncludesOnlyDownward) {
  const std::vector<std::string> faults = ForbiddenIncludes(fs::path(KELVO_SOURCE_DIR) / "src");
  std::string listing;
  for (const std::string& f : faults) listing += f + "\n";
  EXPECT_TRUE(faults.empty()) << listing;
}

TEST(IncludeOrder, FindsEveryKindOfWrongInclude) {
  ScratchDir dir;
  dir.Write("src/values/Cell.h", "#include \"values/Other.h\"\n#include \"platform/Files.h\"\n");
  dir.Write("src/vm/Up.cpp", "#include \"resources/ResourceTree.h\"\n#include <vector>\n");
  dir.Write("src/graphics/Side.cpp", "#include \"sound/Synth.h\"\n");
  dir.Write("src/natives/Window.cpp", "#include <SDL2/SDL.h>\n");
  dir.Write("src/app/Debugger.cpp", "#include <SDL2/SDL.h>\n#include <imgui.h>\n");
  dir.Write("src/cli/Gui.cpp", "#  include <imgui.h>\n#include \"Local.h\"\n");
  dir.Write("src/stray/Thing.cpp", "\n");
  dir.Write("src/compiler/Odd.cpp", "#include \"nowhere/Thing.h\"\n");
  std::vector<std::string> faults = ForbiddenIncludes(fs::path(dir.host) / "src");
  std::sort(faults.begin(), faults.end());
  EXPECT_EQ(faults, (std::vector<std::string>{
                        "cli/Gui.cpp: includes <imgui.h>",
                        "compiler/Odd.cpp: includes nowhere/Thing.h (no layer)",
                        "graphics/Side.cpp: includes sound/Synth.h",
                        "natives/Window.cpp: includes <SDL2/SDL.h>",
                        "stray/Thing.cpp: lies in no layer",
                        "vm/Up.cpp: includes resources/ResourceTree.h",
                    }));
}

}  // namespace
}  // namespace kelvo::testing
