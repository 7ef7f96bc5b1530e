/*
 * Checks the game pack format from end to end. Entries written by WriteGamePack come back from
 * ReadGamePack in order, with the same paths and bytes, and UnpackGamePack writes them as files
 * under a folder. PackPathAllowed and the writer refuse paths that could leave that folder.
 * Hand-built packs make the reader report a wrong tag, a hostile path, a length past the end,
 * trailing bytes and every truncation. Unpacking is shown to stop at a symbolic link rather than
 * write through it.
 */
#include "platform/GamePack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/ErrorText.h"
#include "support/ScratchDir.h"

namespace kelvo {
namespace {

using testing::ErrorText;
using testing::ScratchDir;
namespace fs = std::filesystem;

// Reads in binary mode so the NUL and 0xFF bytes compare exactly.
std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

TEST(GamePack, EntriesComeBackAsWrittenAndUnpackIntoFolders) {
  // The second entry holds a NUL and a 0xFF byte, and the third is empty, so binary and
  // zero-length content both round-trip. The explicit length 4 keeps the NUL inside the string.
  const std::vector<TPackEntry> entries = {{"kernel/resource.kelvores", "<kernel/>"},
                                           {"Usr/files/scores.dat", std::string("a\0b\xff", 4)},
                                           {"Usr/empty.txt", ""}};
  const std::vector<TPackEntry> back = ReadGamePack(WriteGamePack(entries));
  ASSERT_EQ(back.size(), entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(back[i].Path, entries[i].Path);
    EXPECT_EQ(back[i].Bytes, entries[i].Bytes);
  }
  ScratchDir dir;
  UnpackGamePack(back, dir.host);
  EXPECT_EQ(Slurp(fs::path(dir.host) / "Usr/files/scores.dat"), entries[1].Bytes);
  // An empty entry must still be created as a regular file.
  EXPECT_TRUE(fs::is_regular_file(fs::path(dir.host) / "Usr/empty.txt"));
}

TEST(GamePack, PathsThatLeaveTheFolderAreRefused) {
  // The comparison with "(no error)" means the writer must throw EGamePackError for each of these
  // paths, not only report them as not allowed.
  for (const char* path :
       {"", "/etc/passwd", "../x", "a/../../x", "a/./b", "a//b", "a/", "a\\b", ".", ".."}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(PackPathAllowed(path));
    EXPECT_NE(ErrorText<EGamePackError>([&] { WriteGamePack({{path, "x"}}); }), "(no error)");
  }
  EXPECT_FALSE(PackPathAllowed(std::string("a\0b", 3)));
  // Dots inside a piece are accepted; only whole "." and ".." pieces, as in the list above, are
  // refused.
  EXPECT_TRUE(PackPathAllowed("Usr/..hidden/x..y"));
}

// A pack made by hand, as a hostile server could send it.
std::string HandMadePack(const std::string& path, const std::string& bytes, uint64_t claimed) {
  // Layout: the tag, a 4-byte field holding 1, the 4-byte path length, the path, an 8-byte byte
  // count and the bytes, all little-endian.
  std::string pack = "KELVOPK1";
  // Appends the low n bytes of v, least significant first; le(2, 8) adds 02 and then seven zero
  // bytes.
  auto le = [&pack](uint64_t v, int n) {
    for (int k = 0; k < n; ++k) pack.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
  };
  le(1, 4);
  le(path.size(), 4);
  pack += path;
  le(claimed, 8);
  pack += bytes;
  return pack;
}

TEST(GamePack, DamagedAndHostilePacksAreRefused) {
  EXPECT_EQ(ErrorText<EGamePackError>([] { ReadGamePack("PK\x03\x04"); }), "not a game pack");
  EXPECT_EQ(ErrorText<EGamePackError>([] { ReadGamePack(HandMadePack("../../evil", "x", 1)); }),
            "a path leaves the game: ../../evil");
  // A claimed 2^30 bytes with only 2 present must be reported as short, naming the entry.
  EXPECT_EQ(ErrorText<EGamePackError>([] { ReadGamePack(HandMadePack("a", "xy", 1u << 30)); }),
            "the pack is cut short: a");
  // Claiming 1 byte leaves "y" unread, which counts as trailing data.
  EXPECT_EQ(ErrorText<EGamePackError>([] { ReadGamePack(HandMadePack("a", "xy", 1)); }),
            "bytes after the last entry of the pack");
  const std::string good = HandMadePack("a", "xy", 2);
  EXPECT_EQ(ReadGamePack(good).at(0).Bytes, "xy");
  // Every strict prefix of a valid pack, from empty up to one byte short, must fail.
  for (size_t cut = 0; cut < good.size(); ++cut)
    EXPECT_NE(ErrorText<EGamePackError>([&] { ReadGamePack(good.substr(0, cut)); }), "(no error)")
        << cut;
}

TEST(GamePack, UnpackingDoesNotGoThroughALink) {
  ScratchDir dir, outside;
  // The link points dir/Usr at the other scratch folder, so writing Usr/x.txt naively would land
  // outside dir.
  fs::create_symlink(outside.host, fs::path(dir.host) / "Usr");
  EXPECT_EQ(ErrorText<EGamePackError>([&] {
              UnpackGamePack({{"Usr/x.txt", "x"}}, dir.host);
            }),
            "a path goes through a link: Usr/x.txt");
  EXPECT_FALSE(fs::exists(fs::path(outside.host) / "x.txt"));
}

}  // namespace
}  // namespace kelvo
