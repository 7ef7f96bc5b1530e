// Every error the system raises is an EKelvoError (platform/Errors.h): the error classes of
// src/ derive from it, and no code throws a bare exception class of the C++ library, except
// std::bad_alloc (memory that ran out) and the logic errors of the compiler's guards.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "layout/SourceTree.h"
#include "support/ScratchDir.h"

namespace kelvo::testing {
namespace {

namespace fs = std::filesystem;

// One line per fault: "FILE: CLASS derives from BASE" or "FILE: throws std::NAME".
std::vector<std::string> ErrorClassFaults(const fs::path& srcRoot) {
  static const std::regex kErrorClass(
      R"(class\s+(E[A-Z]\w*)\s*(?:final\s*)?:\s*public\s+([\w:]+))");
  static const std::regex kLibraryThrow(R"(throw\s+std::(\w+))");
  static const std::set<std::string> kAllowedThrows = {"bad_alloc", "logic_error", "out_of_range"};
  std::map<std::string, std::pair<std::string, std::string>> bases;  // class -> base, file
  std::vector<std::string> faults;
  for (const auto& [relative, source] : SourceFiles(srcRoot, {".h", ".cpp", ".inc"})) {
    for (std::sregex_iterator m(source.begin(), source.end(), kErrorClass), end; m != end; ++m)
      bases[(*m)[1]] = {(*m)[2], relative};
    for (std::sregex_iterator m(source.begin(), source.end(), kLibraryThrow), end; m != end; ++m)
      if (!kAllowedThrows.count((*m)[1]))
        faults.push_back(relative + ": throws std::" + (*m)[1].str());
  }
  for (const auto& [name, base] : bases) {
    std::string at = base.first;
    for (int hops = 0; at != "EKelvoError" && bases.count(at) && hops < 32; ++hops)
      at = bases[at].first;
    if (name != "EKelvoError" && at != "EKelvoError")
      faults.push_back(base.second + ": " + name + " derives from " + base.first);
  }
  std::sort(faults.begin(), faults.end());
  return faults;
}

TEST(ErrorClasses, EveryErrorOfTheSystemIsAKelvoError) {
  const std::vector<std::string> faults = ErrorClassFaults(fs::path(KELVO_SOURCE_DIR) / "src");
  std::string listing;
  for (const std::string& f : faults) listing += f + "\n";
  EXPECT_TRUE(faults.empty()) << listing;
}

TEST(ErrorClasses, FindsErrorsOutsideTheFamilyAndBareLibraryThrows) {
  ScratchDir dir;
  dir.Write("src/platform/Errors.h",
            "class EKelvoError : public std::runtime_error {};\n"
            "class EInvalidOperation : public EKelvoError {};\n");
  dir.Write("src/vm/Deep.h", "class EDeep : public EInvalidOperation {};\n");
  dir.Write("src/natives/Card.h", "class ECard : public std::runtime_error {};\n");
  dir.Write("src/sound/Loader.cpp",
            "void f() { throw std::runtime_error(\"x\"); }\n"
            "void g() { throw std::bad_alloc(); }\n");
  EXPECT_EQ(ErrorClassFaults(fs::path(dir.host) / "src"),
            (std::vector<std::string>{"natives/Card.h: ECard derives from std::runtime_error",
                                      "sound/Loader.cpp: throws std::runtime_error"}));
}

}  // namespace
}  // namespace kelvo::testing
