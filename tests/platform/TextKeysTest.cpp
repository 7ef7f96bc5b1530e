#include "platform/TextKeys.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvo {
namespace {

// A name is found under its lower-cased key however it is written, whether it is looked up
// as it is or through a lower-cased copy; a trail byte that reads as a capital is no letter.
TEST(TextKeysTest, FindFoldedFindsTheLowerCasedKeyOfEveryWriting) {
  // "ア" is 0x83 0x41 in Shift-JIS: its trail byte is an 'A' that lower-casing leaves alone.
  const std::string katakanaA = "\x83\x41";
  TTextKeyMap<int> map;
  for (const std::string& key : {std::string("usr"), std::string("$o12"), "c" + katakanaA})
    map.emplace(LowerCaseSjis(key), static_cast<int>(map.size()));
  struct Case {
    std::string written;
    int found;  // -1: absent
  };
  const Case cases[] = {
      {"usr", 0},           {"USR", 0},           {"Usr", 0},        {"$o12", 1}, {"$O12", 1},
      {"c" + katakanaA, 2}, {"C" + katakanaA, 2}, {"c\x83\x61", -1}, {"us", -1},  {"", -1},
  };
  for (const Case& c : cases) {
    const auto it = FindFolded(map, c.written);
    EXPECT_EQ(it == map.end() ? -1 : it->second, c.found) << c.written;
  }
}

}  // namespace
}  // namespace kelvo
