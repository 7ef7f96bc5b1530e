#include "vm/SymbolIndexMap.h"

#include <gtest/gtest.h>

#include <unordered_map>

namespace kelvo {
namespace {

// Symbols entered while the table grows many times over, some twice, answer as a map that
// keeps the first index of each does; a copy answers the same and goes its own way.
TEST(SymbolIndexMapTest, KeepsTheFirstIndexOfEachSymbolThroughGrowthAndCopies) {
  TSymbolIndexMap map;
  std::unordered_map<int32_t, int32_t> expected;
  EXPECT_EQ(map.Find(0), -1);
  for (int32_t i = 0; i < 5000; ++i) {
    // Symbols close together and far apart, every third one seen before.
    const int32_t symbol = i % 3 == 2 ? (i * 7) % 1000 : i * 40503;
    const int32_t index = expected.try_emplace(symbol, i).first->second;
    EXPECT_EQ(map.TryEmplace(symbol, i), index) << symbol;
  }
  EXPECT_EQ(map.Size(), expected.size());
  TSymbolIndexMap copy = map;
  copy.TryEmplace(1 << 30, 7);
  for (const auto& [symbol, index] : expected) {
    EXPECT_EQ(map.Find(symbol), index) << symbol;
    EXPECT_EQ(copy.Find(symbol), index) << symbol;
  }
  for (int32_t absent : {-1, 999'999, (1 << 29) + 3, 1 << 30})
    EXPECT_EQ(map.Find(absent), -1) << absent;
  EXPECT_EQ(copy.Find(1 << 30), 7);
  map.Clear();
  EXPECT_EQ(map.Size(), 0u);
  EXPECT_EQ(map.Find(0), -1);
  EXPECT_EQ(map.TryEmplace(0, 3), 3);
}

}  // namespace
}  // namespace kelvo
