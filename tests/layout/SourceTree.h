#pragma once
// The source files the layout tests read: every file below a folder with one of the given
// extensions, with its path relative to that folder ("vm/Process.cpp") and its whole text.
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo::testing {

inline std::string ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct TSourceFile {
  std::string Relative;  // with "/" between folders
  std::string Text;
};

inline std::vector<TSourceFile> SourceFiles(const std::filesystem::path& root,
                                            std::initializer_list<std::string_view> extensions) {
  std::vector<TSourceFile> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string ext = entry.path().extension().string();
    bool wanted = false;
    for (std::string_view e : extensions) wanted = wanted || ext == e;
    if (!wanted) continue;
    files.push_back({std::filesystem::relative(entry.path(), root).generic_string(),
                     ReadWholeFile(entry.path())});
  }
  return files;
}

}  // namespace kelvo::testing
