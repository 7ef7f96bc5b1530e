// The developers' map, docs/internals.md, names the files that do each thing. A file that is
// renamed, moved or removed must take its mention with it: every file name the map quotes
// (`vm/ExecForm.h`, `tests/vm/FusedFormTest.cpp`, `StatementNodes.cpp`) names a file that is
// there, looked for from the top of the project, from src/ and tests/, and, for a name without
// its folder, from the folder the same paragraph (or table row) quoted last.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace kelvo::testing {
namespace {

namespace fs = std::filesystem;

const fs::path kRoot = KELVO_SOURCE_DIR;

// The extensions of the names the map quotes as files (folders, globs and paths of a game's
// own folder such as `Temp/` are not checked).
bool LooksLikeFileName(const std::string& name) {
  static const std::regex file(R"(^[A-Za-z0-9_./-]+\.(cpp|h|inc|md|txt|kelvo|cmake|sh|py)$)");
  return name.find('*') == std::string::npos && std::regex_match(name, file);
}

const fs::path kBases[] = {kRoot, kRoot / "src", kRoot / "tests"};

bool Exists(const std::string& name, const fs::path& folder) {
  for (const fs::path& base : kBases)
    if (fs::is_regular_file(base / name)) return true;
  return !folder.empty() && fs::is_regular_file(folder / name);
}

// The folder a quoted name with a slash stands in (`app/MainWindow.*`, `tests/natives/`), or
// empty.
fs::path FolderOf(const std::string& name) {
  if (name.find('/') == std::string::npos) return {};
  const fs::path folder = name.back() == '/' ? fs::path(name) : fs::path(name).parent_path();
  for (const fs::path& base : kBases)
    if (fs::is_directory(base / folder)) return base / folder;
  return {};
}

TEST(DocumentedFiles, EveryFileTheDevelopersMapNamesExists) {
  std::ifstream in(kRoot / "docs" / "internals.md");
  ASSERT_TRUE(in) << "docs/internals.md";
  const std::regex quoted("`([^`]+)`");
  std::vector<std::string> missing;
  int checked = 0;
  fs::path folder;  // the folder the paragraph quoted last
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') folder.clear();
    // Each row of a table is a paragraph of its own.
    if (line[0] == '|') folder.clear();
    for (std::sregex_iterator it(line.begin(), line.end(), quoted), end; it != end; ++it) {
      const std::string name = (*it)[1];
      if (LooksLikeFileName(name)) {
        ++checked;
        if (!Exists(name, folder)) missing.push_back(name);
      }
      if (const fs::path quotedFolder = FolderOf(name); !quotedFolder.empty())
        folder = quotedFolder;
    }
  }
  EXPECT_GT(checked, 50) << "the map quotes its files in backticks";
  EXPECT_TRUE(missing.empty()) << "docs/internals.md names files that are not there: "
                               << ::testing::PrintToString(missing);
}

}  // namespace
}  // namespace kelvo::testing
