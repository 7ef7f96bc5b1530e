// One rule for the names of functions and methods: PascalCase (`LoadPage`, `ChildCount`). The
// operations the system's design names in lower camel case — the resource tree's, the boot's and
// the project manager's (`getParam`, `lookup`, `hashCode`, `onDestroy`) — keep those names, so
// the code reads like the design it builds; they are listed in DesignNames.txt beside this file.
// Any other lower-case name declared in a header of src/ is a fault.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "layout/SourceTree.h"
#include "support/ScratchDir.h"

namespace kelvo::testing {
namespace {

namespace fs = std::filesystem;

// The names of DesignNames.txt: one per line, # starts a comment.
std::set<std::string> DesignNames(const fs::path& listFile) {
  std::set<std::string> names;
  std::istringstream lines(ReadWholeFile(listFile));
  for (std::string line; std::getline(lines, line);) {
    line = line.substr(0, line.find('#'));
    std::erase_if(line, [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
    if (!line.empty()) names.insert(line);
  }
  return names;
}

// The source without its comments and the insides of its string literals.
std::string CodeOnly(const std::string& source) {
  std::string code;
  enum { kCode, kLine, kBlock, kString } state = kCode;
  for (size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    const char next = i + 1 < source.size() ? source[i + 1] : '\0';
    if (state == kCode) {
      if (c == '/' && next == '/')
        state = kLine;
      else if (c == '/' && next == '*')
        state = kBlock, ++i;
      else if (c == '"')
        state = kString, code += c;
      else
        code += c;
    } else if (state == kLine) {
      if (c == '\n') state = kCode, code += c;
    } else if (state == kBlock) {
      if (c == '*' && next == '/') state = kCode, ++i;
    } else if (c == '\\') {
      ++i;
    } else if (c == '"') {
      state = kCode, code += c;
    }
  }
  return code;
}

// One line per fault: "FILE: NAME". A declaration is a type, then a lower-case name and its
// parameters, ending in ; or { (also `const`, `override`, `= 0`, `= default` before them).
std::vector<std::string> LowerCaseFunctions(const fs::path& srcRoot,
                                            const std::set<std::string>& kept) {
  static const std::regex kDeclaration(
      R"(\b([A-Za-z_][\w:<>,]*)[\s*&]+([a-z][A-Za-z0-9]*)\(([^;{}()]|\([^()]*\))*\)\s*)"
      R"((const\s*)?(noexcept\s*)?(override\s*)?(final\s*)?(=\s*(0|default|delete)\s*)?[;{])");
  static const std::set<std::string> kNotNames = {
      "operator", "return", "sizeof", "decltype", "alignof", "static_assert",
      "if",       "while",  "for",    "switch",   "catch",   "throw",
      "new",      "delete", "else",   "case",     "bool"};
  std::vector<std::string> faults;
  for (const auto& [relative, text] : SourceFiles(srcRoot, {".h"})) {
    if (relative.starts_with("modules/")) continue;  // the C interface of module libraries
    const std::string code = CodeOnly(text);
    std::set<std::string> seen;
    for (std::sregex_iterator m(code.begin(), code.end(), kDeclaration), end; m != end; ++m) {
      const std::string type = (*m)[1], name = (*m)[2];
      // `return f(a);` and the like are calls, not declarations.
      if (kNotNames.count(type)) continue;
      if (kNotNames.count(name) || kept.count(name) || !seen.insert(name).second) continue;
      faults.push_back(relative + ": " + name);
    }
  }
  std::sort(faults.begin(), faults.end());
  return faults;
}

TEST(FunctionNames, FunctionsArePascalCaseButForTheDesignsOwnNames) {
  const fs::path here = fs::path(KELVO_SOURCE_DIR) / "tests" / "layout";
  std::string listing;
  for (const std::string& f : LowerCaseFunctions(fs::path(KELVO_SOURCE_DIR) / "src",
                                                 DesignNames(here / "DesignNames.txt")))
    listing += f + "\n";
  EXPECT_TRUE(listing.empty()) << "name these in PascalCase:\n" << listing;
}

TEST(FunctionNames, FindsLowerCaseDeclarationsOnly) {
  ScratchDir dir;
  dir.Write("src/resources/Tree.h",
            "class TTree {\n"
            " public:\n"
            "  TResource* lookup(const std::string& name) const;\n"
            "  size_t childCount() const { return n_; }\n"
            "  virtual void ChildAt(size_t i) = 0;\n"
            "  // void inComment();\n"
            "  const char* text = \"call(me);\";\n"
            "  explicit operator bool() const;\n"
            "};\n"
            "inline int helperCount(int a, int (*f)(int)) { return f(a); }\n");
  EXPECT_EQ(
      LowerCaseFunctions(fs::path(dir.host) / "src", {"lookup"}),
      (std::vector<std::string>{"resources/Tree.h: childCount", "resources/Tree.h: helperCount"}));
}

}  // namespace
}  // namespace kelvo::testing
