// The file natives through the kernel's classes, on real files below a scratch page folder:
// file names cleaned and kept inside "files", links refused, lines and bytes read and written,
// closed streams, the accessible-file header, ".map" files and memory cards.
#include "natives/FileNatives.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "natives/AccessibleFile.h"
#include "natives/MemCard.h"
#include "platform/Files.h"
#include "platform/WritablePlaces.h"
#include "support/KernelFixture.h"
#include "support/ScopedEnv.h"

namespace kelvo::testing {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

class FileNativesTest : public KernelFixture {
 protected:
  FileNativesTest() { Boot(); }
  std::string Files(const std::string& name) const { return dir.HostPath("files/" + name); }
  std::string Contents(const std::string& hostPath) const {
    return ReadFileBytes(FromPosixPath(hostPath)).value_or("(missing)");
  }
  // Runs a snippet of the class body after "extends Object;".
  Lines Script(const std::string& body, int expected = 0) {
    return Run("extends Object;\n" + body, expected);
  }
  bool Logged(const std::string& line) const {
    return std::find(logs.begin(), logs.end(), line) != logs.end();
  }
};

TEST_F(FileNativesTest, NamesAreCleanedAndKeptInsideTheFilesFolder) {
  struct Case {
    std::string literal;  // the name as a script string literal
    std::string file;     // the file made below files/, "" when refused
  } cases[] = {
      {R"("a\\b.txt")", "ab.txt"},
      {R"("c:x")", "cx"},
      {R"("../y")", "..y"},
      {R"("a/../../z")", "a....z"},
      {R"("")", "untitled"},
      {R"("..")", ""},
      {R"(".")", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Script("w = new FileWriter(" + c.literal +
                     "); print(w.isOpen()); w.writeText(\"x\"); w.close();"),
              Lines{c.file.empty() ? "0" : "1"})
        << c.literal;
    if (!c.file.empty()) {
      EXPECT_EQ(Contents(Files(c.file)), "x") << c.literal;
    }
  }
  // Nothing was written beside the files folder.
  EXPECT_FALSE(fs::exists(dir.HostPath("y")));
  EXPECT_FALSE(fs::exists(dir.HostPath("z")));
  EXPECT_EQ(Script("a = new FileReader(\"..\"); b = new FileReader(\"nothing\"); "
                   "print(a.isOpen()); print(b.isOpen());"),
            (Lines{"0", "0"}));
}

TEST_F(FileNativesTest, SymbolicLinksAreRefused) {
  const std::string outside = dir.Write("secret.txt", "secret");
  fs::create_directories(Files(""));
  fs::create_symlink(dir.HostPath("secret.txt"), Files("link.txt"));
  fs::create_symlink(dir.HostPath("gone.txt"), Files("dangling.txt"));
  EXPECT_EQ(Script("a = new FileReader(\"link.txt\"); b = new FileWriter(\"LINK.TXT\");"
                   "c = new FileWriter(\"dangling.txt\"); print(a.isOpen()); print(b.isOpen()); "
                   "print(c.isOpen());"),
            (Lines{"0", "0", "0"}));
  EXPECT_EQ(*ReadFileBytes(outside), "secret");
  EXPECT_FALSE(fs::exists(dir.HostPath("gone.txt")));
}

TEST_F(FileNativesTest, ReadsLinesAndBytes) {
  dir.Write("files\\lines.txt", "a\r\nb");
  dir.Write("files\\empty.txt", "");
  dir.Write("files\\blank.txt", "\n\xff");
  EXPECT_EQ(Script("r = new FileReader(\"lines.txt\"); print(r.readLn()); print(r.readLn()); "
                   "print(r.readLn());"
                   "e = new FileReader(\"empty.txt\"); print(e.readLn()); print(e.read());"
                   "b = new FileReader(\"blank.txt\"); print(b.readLn() == \"\"); print(b.read()); "
                   "print(b.read());"),
            (Lines{"a", "b", "null", "null", "null", "1", "255", "null"}));
}

TEST_F(FileNativesTest, WritesBytesAndTextsThroughTheBuffer) {
  // 5000 bytes pass the buffer of 4096 once.
  Script(
      "w = new FileWriter(\"out.txt\"); w.write(65); w.write(322); w.writeText(12); "
      "w.writeLn(\"z\");"
      "i = 0; while (i < 5000) { w.write(48 + i % 10); i++; } w.close();");
  std::string expected = "AB12z\r\n";
  for (int i = 0; i < 5000; ++i) expected += static_cast<char>('0' + i % 10);
  EXPECT_EQ(Contents(Files("out.txt")), expected);
  // The writer creates the folder; writing empties an existing file.
  Script("w = new FileWriter(\"out.txt\"); w.close();");
  EXPECT_EQ(Contents(Files("out.txt")), "");
}

TEST_F(FileNativesTest, ClosedStreamsAreNotUsed) {
  dir.Write("files\\in.txt", "abc");
  // Closing twice does nothing; a handle kept past close is refused with a clear error.
  EXPECT_EQ(
      Script("r = new FileReader(\"in.txt\"); h = r._f; r.close(); r.close(); print(\"closed\");"
             "r._f = h; print(r.read());",
             2),
      Lines{"closed"});
  EXPECT_NE(Boxes().find("は無効です"), std::string::npos) << Boxes();
  boxes.clear();
  // A reader's handle is not a writer.
  Script("r = new FileReader(\"in.txt\"); w = new FileWriter(\"w.txt\"); w._f = r._f; w.write(1);",
         2);
  EXPECT_NE(Boxes().find("TBufferedInputStreamはTBufferedOutputStreamではありません"),
            std::string::npos)
      << Boxes();
}

TEST_F(FileNativesTest, ResourceFilesNeedTheHeaderOrTheMapExtension) {
  dir.Write("data.map", "no header");
  EXPECT_EQ(Script("w = new ResourceWriter(\"data.map\"); print(w.writeInt(-2)); "
                   "print(w.write(300)); w.close();"
                   "r = new ResourceReader(\"data.map\"); print(r.readInt()); print(r.read()); "
                   "print(r.read());"
                   "print(r.readInt());"),
            (Lines{"-2", "44", "-2", "44", "null", "null"}));
  EXPECT_EQ(Contents(dir.HostPath("data.map")),
            std::string(kAccessibleHeader) + std::string("\xfe\xff\xff\xff\x2c", 5));

  // A ".map" file without a header is read from its start.
  dir.Write("raw.map", "\x07");
  EXPECT_EQ(Script("r = new ResourceReader(\"raw.map\"); print(r.read());"), Lines{"7"});
  EXPECT_TRUE(Logged("warning: not a kelvo accessible"));

  // Any other file without the header is neither read nor written.
  dir.Write("plain.dat", "keep me");
  logs.clear();
  EXPECT_EQ(Script("r = new ResourceReader(\"plain.dat\"); w = new ResourceWriter(\"plain.dat\"); "
                   "print(r.isOpen()); print(w.isOpen());"),
            (Lines{"0", "0"}));
  EXPECT_EQ(logs, (Lines{"warning: not a kelvo accessible", "not a valid file. read aborted",
                         "warning: not a kelvo accessible", "not a valid file. not wrote", "0",
                         "0"}));  // the lines print wrote
  EXPECT_EQ(Contents(dir.HostPath("plain.dat")), "keep me");

  // The writer only rewrites files that exist.
  Script("new ResourceWriter(\"missing.map\");", 2);
  EXPECT_NE(Boxes().find("を開けません"), std::string::npos) << Boxes();
  EXPECT_FALSE(fs::exists(dir.HostPath("missing.map")));
}

TEST_F(FileNativesTest, MemoryCardsKeepValuesAcrossLoads) {
  dir.Write("save.dat", EmptyCardBytes());
  logs.clear();
  EXPECT_EQ(
      Script("c = new MemoryCard(\"save.dat\"); c.set(\"hi\", 120 + 3); c.set(\"name\", \"kelvo\");"
             "c.unload(); c.unload();"
             "d = new MemoryCard(\"save.dat\"); print(d.get(\"hi\")); print(d.get(\"name\"));"
             "print(d.get(\"none\") == \"\");"),
      (Lines{"123", "kelvo", "1"}));
  EXPECT_TRUE(Logged("save.dat"));
  EXPECT_EQ(getCardEntry(dir.system + "\\save.dat", "hi"), "123");
}

// A game inside an installed program directory (here the page folder is the program
// directory, and the user's folders are chosen as for one that cannot be written) reads its
// own files until it writes, and then its copies in the user's folder; its own stay as they are.
TEST_F(FileNativesTest, AnInstalledGameWritesCopiesInTheUsersFolder) {
  dir.Write("save.dat", EmptyCardBytes());
  setCardEntry(dir.system + "\\save.dat", "hi", "5");
  const std::string installedCard = Contents(dir.HostPath("save.dat"));
  dir.Write("files/text.txt", "installed\r\n");
  ScratchDir user;
  ScopedEnv config("XDG_CONFIG_HOME", user.host);
  ScopedEnv forced("KELVO_USER_FOLDERS", "1");
  EXPECT_EQ(
      Script("c = new MemoryCard(\"save.dat\"); print(c.get(\"hi\")); c.set(\"hi\", 9); c.unload();"
             "r = new FileReader(\"text.txt\"); print(r.readLn()); r.close();"
             "w = new FileWriter(\"text.txt\"); w.writeText(\"mine\"); w.close();"
             "r = new FileReader(\"text.txt\"); print(r.readLn()); r.close();"
             "d = new MemoryCard(\"save.dat\"); print(d.get(\"hi\"));"),
      (Lines{"5", "installed", "mine", "9"}));
  EXPECT_EQ(Contents(dir.HostPath("save.dat")), installedCard);
  EXPECT_EQ(Contents(Files("text.txt")), "installed\r\n");
  const std::string copies = ConfigDir(dir.system);
  EXPECT_EQ(getCardEntry(copies + "\\save.dat", "hi"), "9");
  EXPECT_EQ(ReadFileBytes(copies + "\\files\\text.txt").value_or("(missing)"), "mine");
}

TEST_F(FileNativesTest, CardErrorsEndTheScript) {
  const std::string damaged = EmptyCardBytes().substr(0, 66);
  dir.Write("bad.dat", damaged);
  Script("c = new MemoryCard(\"bad.dat\"); c.set(\"k\", 1);", 2);
  EXPECT_NE(Boxes().find("が壊れています"), std::string::npos) << Boxes();
  EXPECT_EQ(Contents(dir.HostPath("bad.dat")), damaged);
  boxes.clear();
  Script("c = new MemoryCard(\"nothing.dat\"); print(c.get(\"k\"));", 2);
  EXPECT_NE(Boxes().find("を開けません"), std::string::npos) << Boxes();
}

}  // namespace
}  // namespace kelvo::testing
