// make_classfile_seeds [--check] DIR: the seeds of the class-file fuzz target, written into DIR
// (fuzz/corpus/classfile_fuzz). They are the two classes the class-file tests build by hand,
// saved without a source file as the fuzz target's classes have none, and the parent with a
// version the reader refuses.
//
// With --check nothing is written: the program fails when a seed in DIR differs from what it
// would write. The test classfile_seeds_current runs it so, and a change of the class-file
// format that leaves the seeds stale is noticed; after such a change, run it without --check.
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Files.h"
#include "vm/ClassFile.h"
#include "vm/ClassFileProgram.h"

int main(int argc, char** argv) {
  using namespace kelvo;
  const bool check = argc == 3 && std::string_view(argv[1]) == "--check";
  if (argc != 2 && !check) {
    std::fprintf(stderr, "Usage: make_classfile_seeds [--check] DIR\n");
    return 2;
  }
  const std::string dir = argv[argc - 1];
  testing::ClassFileProgram program("", "", false);
  program.Build();
  const std::vector<uint8_t> base = ClassFileBytes(*program.base);
  const std::pair<const char*, std::vector<uint8_t>> seeds[] = {
      {"base_no_parent", base},
      {"child_with_override", ClassFileBytes(*program.child)},
      {"base_version_too_new", testing::WithVersion(base, 50001)},
  };
  int status = 0;
  for (const auto& [name, bytes] : seeds) {
    const std::string path = FromPosixPath(dir + "/" + name);
    const std::string content(bytes.begin(), bytes.end());
    if (check) {
      if (ReadFileBytes(path) != content) {
        std::fprintf(stderr, "make_classfile_seeds: %s/%s is not current\n", dir.c_str(), name);
        status = 1;
      }
    } else if (!WriteFileBytes(path, content)) {
      std::fprintf(stderr, "make_classfile_seeds: cannot write %s/%s\n", dir.c_str(), name);
      status = 1;
    }
  }
  return status;
}
