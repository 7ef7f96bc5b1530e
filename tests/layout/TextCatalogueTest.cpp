// The texts shown to people are written once, in platform/Texts.inc: no other source file of
// src/ holds a string literal with Japanese (or any non-ASCII) text. Comments may.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "layout/SourceTree.h"
#include "support/ScratchDir.h"

namespace kelvo::testing {
namespace {

namespace fs = std::filesystem;

// Files allowed non-ASCII literals, and why.
const std::set<std::string> kAllowed = {
    "platform/Texts.inc",  // the catalogue itself
    "platform/Fonts.cpp",  // the Windows face names games ask for, matched, never shown
};

// The string literals of a C++ source with any byte above 0x7F, outside comments.
std::vector<std::string> NonAsciiLiterals(const std::string& source) {
  std::vector<std::string> found;
  enum { kCode, kLineComment, kBlockComment, kString, kChar } state = kCode;
  std::string literal;
  for (size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    const char next = i + 1 < source.size() ? source[i + 1] : '\0';
    switch (state) {
      case kCode:
        if (c == '/' && next == '/')
          state = kLineComment;
        else if (c == '/' && next == '*')
          state = kBlockComment, ++i;
        else if (c == '"')
          state = kString, literal.clear();
        else if (c == '\'')
          state = kChar;
        break;
      case kLineComment:
        if (c == '\n') state = kCode;
        break;
      case kBlockComment:
        if (c == '*' && next == '/') state = kCode, ++i;
        break;
      case kString:
        if (c == '\\')
          literal += c, literal += next, ++i;
        else if (c == '"') {
          if (std::any_of(literal.begin(), literal.end(),
                          [](char b) { return static_cast<unsigned char>(b) >= 0x80; }))
            found.push_back(literal);
          state = kCode;
        } else {
          literal += c;
        }
        break;
      case kChar:
        if (c == '\\')
          ++i;
        else if (c == '\'')
          state = kCode;
        break;
    }
  }
  return found;
}

// One line per fault: "FILE: \"LITERAL\"".
std::vector<std::string> TextsOutsideTheCatalogue(const fs::path& srcRoot) {
  std::vector<std::string> faults;
  for (const auto& [relative, text] : SourceFiles(srcRoot, {".h", ".cpp", ".inc", ".c"})) {
    if (kAllowed.count(relative)) continue;
    for (const std::string& literal : NonAsciiLiterals(text))
      faults.push_back(relative + ": \"" + literal + "\"");
  }
  std::sort(faults.begin(), faults.end());
  return faults;
}

TEST(TextCatalogue, EveryTextShownToPeopleIsInTheCatalogue) {
  std::string listing;
  for (const std::string& f : TextsOutsideTheCatalogue(fs::path(KELVO_SOURCE_DIR) / "src"))
    listing += f + "\n";
  EXPECT_TRUE(listing.empty()) << "write these in platform/Texts.inc:\n" << listing;
}

TEST(TextCatalogue, FindsLiteralsButNotCommentsOrTheCatalogue) {
  ScratchDir dir;
  dir.Write("src/platform/Texts.inc", "KELVO_TEXT(A, \"ファイル\", \"file\")\n");
  dir.Write("src/vm/Run.cpp",
            "// \"コメント\" in a comment\n"
            "/* \"ブロック\" */ const char* a = \"http://x\"; char q = '\"';\n"
            "const char* b = \"停止\";  // stop\n"
            "const char* c = \"a\\\"b\";\n");
  EXPECT_EQ(TextsOutsideTheCatalogue(fs::path(dir.host) / "src"),
            (std::vector<std::string>{"vm/Run.cpp: \"停止\""}));
}

}  // namespace
}  // namespace kelvo::testing
