/*
 * Tests the path functions for backslash-separated paths with drive letters, written in Shift-JIS.
 * Most cases use double-byte characters whose trail byte is 0x5C or 0x41, to show that such a byte
 * is never taken as a separator or a letter. This holds for splitting, name parts, the absolute
 * check, trailing backslashes and parents, resolving against a base, case-blind prefixes,
 * containment, common and relative directories, and paths shown in messages. RelativePath and
 * ResolvePath are also checked as inverses. CacheFileName must give names in the program's Temp
 * folder, create that folder, and end each name in a digest that tells paths apart.
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "support/ScratchDir.h"

namespace kelvo {
namespace {

// Double-byte characters whose trail bytes look like ASCII: 表 ends in 0x5C (backslash),
// ア ends in 0x41 ('A'), 示 is an ordinary character.
const std::string kHyo = "\x95\x5C";
// 表 followed by 示, so a 0x5C trail byte sits in the middle of one piece.
const std::string kHyoji = "\x95\x5C\x8E\xA6";
// ア; its trail byte 0x41 would wrongly become 'a' if it were taken as a letter.
const std::string kA = "\x83\x41";

TEST(Paths, LowerCaseTouchesOnlySingleByteLetters) {
  EXPECT_EQ(LowerCaseSjis("AbC:\\Z9"), "abc:\\z9");
  EXPECT_EQ(LowerCaseSjis(kA + "A"), kA + "a");  // the trail byte 0x41 stays
  // A lead byte with no trail byte at the end is kept as it is.
  EXPECT_EQ(LowerCaseSjis("X\x83"), "x\x83");    // a lone lead byte at the end
}

TEST(Paths, SplitsAtBackslashCharactersOnly) {
  struct Case {
    std::string path;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\\b", {"a", "b"}},
      {"\\a", {"", "a"}},
      {"a\\", {"a"}},  // trailing empty pieces are dropped
      {"a\\\\", {"a"}},
      {"\\", {}},
      {"a\\\\b", {"a", "", "b"}},
      {kHyo + "\\x", {kHyo, "x"}},
      {"x\\" + kHyoji + "\\y", {"x", kHyoji, "y"}},
      {"a\\\x95", {"a", "\x95"}},  // lone lead byte at the end
  };
  // Empty pieces are kept except at the end: "\\a" starts with an empty piece, "a\\\\" drops both
  // trailing ones, and "\\" gives no pieces at all.
  for (const auto& c : cases) EXPECT_EQ(SplitPath(c.path), c.pieces) << c.path;
}

TEST(Paths, FileNameParts) {
  struct Case {
    std::string path, name, filePath, dir, ext, base;
  };
  const Case cases[] = {
      {"C:\\a\\b.txt", "b.txt", "C:\\a\\", "C:\\a", ".txt", "b"},
      {"C:\\b.txt", "b.txt", "C:\\", "C:\\", ".txt", "b"},
      {"\\b", "b", "\\", "\\", "", "b"},
      {"b.tar.gz", "b.tar.gz", "", "", ".gz", "b.tar"},
      {"C:b.x", "b.x", "C:", "C:", ".x", "b"},
      {"a.d\\b", "b", "a.d\\", "a.d", "", "b"},
      {".profile", ".profile", "", "", ".profile", ""},
      {"a\\", "", "a\\", "a", "", ""},
      {"a\\\\b", "b", "a\\\\", "a\\\\", "", "b"},  // a backslash after a delimiter stays
      {"x/y.z", "x/y.z", "", "", ".z", "x/y"},     // a slash is an ordinary character
      {"C:\\d\\" + kHyo + ".txt", kHyo + ".txt", "C:\\d\\", "C:\\d", ".txt", kHyo},
      {"C:\\" + kHyoji, kHyoji, "C:\\", "C:\\", "", kHyoji},
      {"d\\" + kHyo, kHyo, "d\\", "d", "", kHyo},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractFileName(c.path), c.name) << c.path;
    EXPECT_EQ(ExtractFilePath(c.path), c.filePath) << c.path;
    EXPECT_EQ(ExtractFileDir(c.path), c.dir) << c.path;
    EXPECT_EQ(ExtractFileExt(c.path), c.ext) << c.path;
    EXPECT_EQ(ExtractBaseName(c.path), c.base) << c.path;
  }
}

TEST(Paths, AbsolutePaths) {
  struct Case {
    std::string path;
    bool absolute;
  };
  // Absolute means a leading backslash or a letter, a colon and a backslash. A drive with no
  // backslash, a digit before the colon, a forward slash, or a lead byte before the colon (which
  // makes the colon its trail byte) is relative.
  const Case cases[] = {
      {"", false},       {"C:\\", true}, {"z:\\a", true}, {"\\", true},
      {"\\\\srv", true}, {"C:", false},  {"C:a", false},  {"1:\\a", false},
      {"a\\b", false},   {"/a", false},  {kHyo, false},   {"\x95:\\", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsAbsolutePath(c.path), c.absolute) << c.path;
}

TEST(Paths, TrailingBackslashAndParent) {
  struct Case {
    std::string path, stripped, parent;
  };
  // Stripping removes one backslash, so "a\\\\" becomes "a\\". The parent drops the last piece
  // together with its separator. A drive or root alone has an empty parent.
  const Case cases[] = {
      {"C:\\a\\", "C:\\a", "C:"},
      {"C:\\a", "C:\\a", "C:"},
      {"C:", "C:", ""},
      {"C:\\", "C:", ""},
      {"", "", ""},
      {"\\", "", ""},
      {"\\a", "\\a", ""},
      {"a\\b\\c", "a\\b\\c", "a\\b"},
      {"a\\\\", "a\\", "a"},
      // The trail byte 0x5C of 表 is neither a trailing backslash nor a separator.
      {"C:\\" + kHyo, "C:\\" + kHyo, "C:"},
      {"C:\\a\\" + kHyoji, "C:\\a\\" + kHyoji, "C:\\a"},
      {"C:\\x\\" + kHyo + "\\", "C:\\x\\" + kHyo, "C:\\x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(StripTrailingBackslash(c.path), c.stripped) << c.path;
    EXPECT_EQ(ParentDir(c.path), c.parent) << c.path;
  }
}

TEST(Paths, ResolvesAgainstBaseDirectory) {
  struct Case {
    std::string path, base, resolved;
  };
  // "." pieces are dropped and ".." removes the last piece; an empty path, or any path against an
  // empty base, gives "". For example, "x\\..\\..\\y" on C:\\a\\b adds x, removes it, removes b
  // and then adds y, giving C:\\a\\y.
  const Case cases[] = {
      {"..\\x", "C:\\a\\b", "C:\\a\\x"},
      {"\\x", "C:\\a", "\\x"},
      {".\\x", "", ""},
      {"", "C:\\a", ""},
      {"D:\\y", "C:\\a", "D:\\y"},
      {"x\\y", "C:\\a\\", "C:\\a\\x\\y"},
      {".\\x\\.\\y", "C:\\a", "C:\\a\\x\\y"},
      {"x\\..\\..\\y", "C:\\a\\b", "C:\\a\\y"},
      {"..\\..\\..\\x", "C:\\a", "\\x"},  // above the root, later pieces start from ""
      {"x\\", "C:\\a", "C:\\a\\x"},
      {"x\\\\y", "C:\\a", "C:\\a\\x\\\\y"},  // an empty piece in the middle is kept
      {"Temp", "\\opt\\kelvo", "\\opt\\kelvo\\Temp"},
      {kHyo + "\\x", "C:\\a", "C:\\a\\" + kHyo + "\\x"},
      {"..\\y", "C:\\a\\" + kHyoji, "C:\\a\\y"},
      {"..\\y", "C:\\a\\" + kHyo + "\\", "C:\\a\\y"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ResolvePath(c.path, c.base), c.resolved) << c.path << " in " << c.base;
}

TEST(Paths, StartsWithIgnoringCase) {
  struct Case {
    std::string text, prefix;
    bool expected;
  };
  // Comparison goes by whole characters. Case folds only single-byte letters, and a prefix may not
  // end between a lead byte and its trail byte.
  const Case cases[] = {
      {"C:\\Kernel\\x", "c:\\kernel", true},
      {"abc", "", true},
      {"ab", "abc", false},
      {"abc", "abd", false},
      {kA + "x", "\x83\x61", false},  // the trail byte 'A' is not a letter
      {kHyo + "x", "\x95", false},    // the prefix would end inside a character
      {kHyo + "x", kHyo, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StartsWithNoCase(c.text, c.prefix), c.expected) << c.text << " / " << c.prefix;
}

TEST(Paths, WithinDirAndSamePath) {
  struct Case {
    std::string path, dir;
    bool within, same;
  };
  // A directory counts as within itself, and the match must end at a piece boundary, so c:\\ab is
  // not within c:\\a. SamePath is checked both ways round and ignores case and a trailing
  // backslash.
  const Case cases[] = {
      {"C:\\A\\B", "c:\\a\\", true, false},
      {"C:\\A\\", "c:\\a", true, true},
      {"c:\\ab", "c:\\a", false, false},
      {"c:\\a", "c:\\a\\b", false, false},
      {"\\x", "\\", true, false},
      {"", "", true, true},
      {"C:\\a", "D:\\a", false, false},
      // C:\表\x does not lie below "C:\" + lone lead byte, although its bytes begin so.
      {"C:\\" + kHyo + "\\x", "C:\\\x95", false, false},
      {"C:\\" + kA, "C:\\\x83\x61", false, false},
      {"C:\\" + kHyoji + "\\X", "c:\\" + kHyoji, true, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsWithinDir(c.path, c.dir), c.within) << c.path << " in " << c.dir;
    EXPECT_EQ(SamePath(c.path, c.dir), c.same) << c.path << " = " << c.dir;
    EXPECT_EQ(SamePath(c.dir, c.path), c.same) << c.dir << " = " << c.path;
  }
}

TEST(Paths, CommonDirectory) {
  struct Case {
    std::string a, b, common;
  };
  // The result keeps the spelling of the first path, as C:\\A shows. Different drives, or an empty
  // side, give "".
  const Case cases[] = {
      {"C:\\a\\b\\c", "C:\\a\\d", "C:\\a"},
      {"C:\\a\\b", "C:\\a", "C:\\a"},
      {"C:\\a", "C:\\a\\b", "C:\\a"},
      {"C:\\A\\b", "c:\\a\\c", "C:\\A"},
      {"C:\\x", "D:\\y", ""},
      {"", "C:\\a", ""},
      {"C:\\a", "", ""},
      {"\\opt\\kelvo\\Usr", "\\opt\\kelvo\\kernel", "\\opt\\kelvo"},
  };
  for (const auto& c : cases) EXPECT_EQ(CommonDir(c.a, c.b), c.common) << c.a << " & " << c.b;
}

TEST(Paths, RelativeToBaseDirectory) {
  struct Case {
    std::string path, base, relative;
  };
  // Different drives and relative paths come back unchanged. Each unshared piece of the base
  // becomes one "..": C:\\b seen from C:\\a\\c gives ..\\..\\b. A lone lead byte in the base
  // shares nothing with 表.
  const Case cases[] = {
      {"C:\\a\\b\\c.txt", "C:\\a\\d", "..\\b\\c.txt"},
      {"D:\\x", "C:\\a", "D:\\x"},
      {"C:\\a\\b", "C:\\a\\", "b"},
      {"C:\\a\\b\\", "C:\\a", "b"},
      {"C:\\a", "C:\\a", ""},
      {"C:\\A\\B", "c:\\a", "B"},
      {"x\\y", "C:\\a", "x\\y"},
      {"C:\\b", "C:\\a\\c", "..\\..\\b"},
      {"\\opt\\kelvo\\kernel\\x", "\\opt\\kelvo\\Usr", "..\\kernel\\x"},
      {"\\home\\x", "\\opt\\kelvo", "\\home\\x"},
      {"C:\\" + kHyo + "\\x", "C:\\\x95", "..\\" + kHyo + "\\x"},
      {"C:\\" + kHyoji + "\\x", "C:\\" + kHyoji + "\\y", "..\\x"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RelativePath(c.path, c.base), c.relative) << c.path << " from " << c.base;
}

// Paths in messages: relative inside the game's folder, whole outside it, "/" for every
// backslash but a trail byte's.
TEST(Paths, PathsForPeople) {
  const struct {
    std::string path, game, shown;
  } cases[] = {
      {"\\tmp\\game\\Hero.kelvo", "\\tmp\\game", "Hero.kelvo"},
      {"\\tmp\\GAME\\shooter\\Actor.kelvo", "\\tmp\\game\\", "shooter/Actor.kelvo"},
      {"\\opt\\kelvo\\kernel\\Char.kelvo", "\\tmp\\game", "/opt/kelvo/kernel/Char.kelvo"},
      {"\\tmp\\gamey\\a.kelvo", "\\tmp\\game", "/tmp/gamey/a.kelvo"},
      {"\\tmp\\" + kHyoji + "\\" + kHyo + ".kelvo", "", "/tmp/" + kHyoji + "/" + kHyo + ".kelvo"},
      {"images\\sheet.png", "\\tmp\\game", "images/sheet.png"},
  };
  // Matching inside the game folder ignores case and stops at piece boundaries, so \\tmp\\gamey
  // counts as outside \\tmp\\game. A relative input is only shown with slashes.
  for (const auto& c : cases) EXPECT_EQ(PathForPeople(c.path, c.game), c.shown) << c.path;
}

// Resolving what RelativePath wrote leads back to the same file.
TEST(Paths, RelativeThenResolveRoundTrips) {
  const std::string bases[] = {"C:\\a\\d", "C:\\a", "C:\\a\\b\\c\\d", "C:\\" + kHyoji};
  const std::string paths[] = {"C:\\a\\b\\c.txt", "C:\\a\\d\\e", "C:\\" + kHyoji + "\\" + kHyo,
                               "C:\\z"};
  // Every pair, including a base ending in 表示 and a path on another branch, must resolve back to a
  // path that SamePath accepts.
  for (const auto& base : bases)
    for (const auto& path : paths)
      EXPECT_TRUE(SamePath(ResolvePath(RelativePath(path, base), base), path))
          << path << " from " << base;
}

// Gives each test a scratch folder in two spellings, the host path and the system path. The
// references work because scratch_ is declared, and so built, before them.
class CacheFileNameTest : public ::testing::Test {
 protected:
  testing::ScratchDir scratch_;
  const std::string& posixRoot_ = scratch_.host;
  const std::string& root_ = scratch_.system;
};

TEST_F(CacheFileNameTest, NamesAndCreatesTheCacheDirectory) {
  const std::string program = root_ + "\\a\\b";
  struct Case {
    std::string source, prefix, name;
  };
  // As the cases show, the name keeps the path relative to the common root of source and program,
  // with one "@" for each level above. Only ASCII letters, digits, '_' and '@' survive, so
  // root\\x_1.kelvo seen from root\\a\\b gives @@x_1kelvo.
  const Case cases[] = {
      {program + "\\kernel\\classes\\Object.kelvo", "class_", "class_kernelclassesObjectkelvo"},
      {root_ + "\\x_1.kelvo", "class_", "class_@@x_1kelvo"},  // two levels above
      {program + "\\Usr\\p\\" + kHyoji + "@" + kA + "b.cmml", "init_", "init_Usrp@bcmml"},
      {program + "\\...\\x", "c_", "c_@x"},
      {"D:\\games\\x.kelvo", "class_", "class_Dgamesxkelvo"},  // no common root
      {"rel\\y.kelvo", "class_", "class_relykelvo"},
  };
  EXPECT_EQ(TempDir(program), program + "\\Temp");
  // The kept characters, "_" and 16 hexadecimal digits of the digest of the whole path.
  for (const auto& c : cases) {
    const std::string name = CacheFileName(c.source, c.prefix, program);
    const std::string start = program + "\\Temp\\" + c.name + "_";
    // After the kept characters come "_" and exactly 16 lower-case hexadecimal digits.
    ASSERT_EQ(name.size(), start.size() + 16) << name;
    EXPECT_EQ(name.substr(0, start.size()), start) << c.source;
    EXPECT_EQ(name.find_first_not_of("0123456789abcdef", start.size()), std::string::npos) << name;
  }
  // Naming a cache file also created the Temp folder under the program folder.
  EXPECT_TRUE(std::filesystem::is_directory(posixRoot_ + "/a/b/Temp"));
}

TEST_F(CacheFileNameTest, PathsDifferingOnlyInLeftOutCharactersGetFilesOfTheirOwn) {
  const std::string program = root_;
  const std::string teki = "\x93\x47", tama = "\x92\x65";  // 敵, 弾
  const std::pair<std::string, std::string> pairs[] = {
      {program + "\\" + teki + ".kelvo", program + "\\" + tama + ".kelvo"},
      {program + "\\a\\bc.kelvo", program + "\\ab\\c.kelvo"},
      {program + "\\stage-1.cmml", program + "\\stage1.cmml"},
  };
  // Both paths of each pair lose the same characters (double-byte names, a moved backslash, a
  // '-'), so only the digest suffix can tell them apart.
  for (const auto& [a, b] : pairs)
    EXPECT_NE(CacheFileName(a, "class_", program), CacheFileName(b, "class_", program)) << a;
  // One path always gives one name.
  EXPECT_EQ(CacheFileName(pairs[0].first, "class_", program),
            CacheFileName(pairs[0].first, "class_", program));
}

}  // namespace
}  // namespace kelvo
