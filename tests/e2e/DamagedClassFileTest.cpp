// Runs the built kelvo on a program directory whose compiled-class cache was damaged: a class
// file whose code holds an invalid instruction is not loaded; the class is compiled from its
// source again, the program runs as it would have, and the class file is whole again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/RunKelvo.h"
#include "platform/ByteStream.h"
#include "support/ScratchDir.h"

namespace kelvo::testing {
namespace {

namespace fs = std::filesystem;

// The offset in the class file of the first code byte of the bytecode method `name`, or
// npos. The layout: version, source stamp, parent, member names, then the method records
// (kind, name and, for bytecode kinds, argument names, local names and the code block: its
// information entries, the code size and the code).
size_t MethodCodeOffset(const std::string& bytes, const std::string& name) {
  TByteReader in(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  in.ReadInt();
  in.ReadInt();
  in.ReadString();
  in.ReadStringList();
  const int32_t functions = in.ReadInt();
  for (int32_t i = 0; i < functions; ++i) {
    const std::string kind = in.ReadString();
    const std::string method = in.ReadString();
    if (kind == "TNativeFunction") continue;
    in.ReadStringList();
    in.ReadStringList();
    const int32_t entries = in.ReadInt();
    for (int32_t e = 0; e < entries; ++e) {
      in.ReadInt();
      in.ReadString();
      const int32_t addresses = in.ReadInt();
      for (int32_t a = 0; a < addresses; ++a) in.ReadInt();
    }
    const int32_t size = in.ReadInt();
    if (method == name) return in.Offset();
    in.ReadBytes(static_cast<size_t>(size));
  }
  return std::string::npos;
}

TEST(DamagedClassFile, IsCompiledFromItsSourceAgain) {
  ScratchDir scratch;
  const fs::path root = scratch.host;
  fs::copy(fs::path(KELVO_EXE).parent_path() / "kernel", root / "kernel",
           fs::copy_options::recursive);
  const std::string program = (root / "uses_array.kelvo").string();
  std::ofstream(program) << "extends Object;\na = new Array();\na.add(5);\nprint(a.size());\n";

  TKelvoRun first = RunKelvo({"--root", root.string(), "eval", program});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  ASSERT_EQ(first.out, "1\n");
  fs::path arrayFile;
  for (const fs::directory_entry& e : fs::directory_iterator(root / "Temp"))
    if (e.path().filename().string().starts_with("class_kernelclasseslangArraykelvo_"))
      arrayFile = e.path();
  ASSERT_FALSE(arrayFile.empty());
  const std::string sound = ReadWholeFile(arrayFile.string());

  // The first instruction of Array.add becomes an opcode the machine does not have.
  std::string damaged = sound;
  const size_t add = MethodCodeOffset(damaged, "add");
  ASSERT_NE(add, std::string::npos);
  damaged[add] = 99;
  damaged[add + 1] = damaged[add + 2] = damaged[add + 3] = 0;
  std::ofstream(arrayFile, std::ios::binary | std::ios::trunc) << damaged;

  // A limit on processor time ends the program, should it ever stall on the damaged code.
  TKelvoRun again =
      RunKelvo({"--root", root.string(), "eval", program}, {.before = "ulimit -t 30"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(again.out, "1\n");
  EXPECT_EQ(again.err, "");
  // Rewritten from the new compilation: Array.add starts with its own instruction again.
  const std::string rewritten = ReadWholeFile(arrayFile.string());
  const size_t rewrittenAdd = MethodCodeOffset(rewritten, "add");
  ASSERT_NE(rewrittenAdd, std::string::npos);
  EXPECT_EQ(rewritten.substr(rewrittenAdd, 4), sound.substr(add, 4));
}

}  // namespace
}  // namespace kelvo::testing
