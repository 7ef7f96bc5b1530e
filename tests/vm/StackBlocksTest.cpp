#include "vm/StackBlocks.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

namespace kelvo {
namespace {

constexpr size_t kCells = 1024;

// Blocks of several mappings, given back and taken again: each one whole, none overlapping
// another that is in use, and the spares beyond the few kept come back empty.
TEST(StackBlocks, BlocksAreWholeApartAndReused) {
  TStackBlocks blocks(kCells);
  const size_t count = 2 * TStackBlocks::kChunkBlocks + 3;  // three mappings
  std::vector<TScriptValue*> taken;
  for (size_t i = 0; i < count; ++i) {
    TScriptValue* b = blocks.Take();
    b[0] = IntValue(static_cast<int32_t>(i));  // both ends can be written
    b[kCells - 1] = IntValue(static_cast<int32_t>(i));
    taken.push_back(b);
  }
  std::vector<TScriptValue*> sorted = taken;
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 1; i < sorted.size(); ++i) ASSERT_GE(sorted[i] - sorted[i - 1], kCells);
  for (size_t i = 0; i < count; ++i) {
    EXPECT_EQ(taken[i][0].Int, static_cast<int32_t>(i));
    EXPECT_EQ(taken[i][kCells - 1].Int, static_cast<int32_t>(i));
  }

  for (TScriptValue* b : taken) blocks.Give(b);
  // Every block comes back before a new one is made; those past the spares are zero again.
  std::vector<TScriptValue*> again;
  size_t zeroed = 0;
  for (size_t i = 0; i < count; ++i) {
    TScriptValue* b = blocks.Take();
    if (b[0].Tag == vkNull && b[0].Int == 0 && b[kCells - 1].Int == 0) ++zeroed;
    again.push_back(b);
  }
  std::sort(again.begin(), again.end());
  EXPECT_EQ(again, sorted);
  EXPECT_EQ(zeroed, count - TStackBlocks::kSpare);
  for (TScriptValue* b : again) blocks.Give(b);
}

// The tops of blocks taken in turn lie on different cache lines of a page, so that stepping
// many processes in turn does not make their stack tops evict each other.
TEST(StackBlocks, TopsOfBlocksFallOnDifferentLinesOfAPage) {
  TStackBlocks blocks(kCells);
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const size_t lines = page / 64;
  std::vector<TScriptValue*> taken;
  std::set<uintptr_t> offsets;
  for (size_t i = 0; i < lines; ++i) {
    taken.push_back(blocks.Take());
    offsets.insert(reinterpret_cast<uintptr_t>(taken.back() + kCells) % page / 64);
  }
  EXPECT_EQ(offsets.size(), lines);
  for (TScriptValue* b : taken) blocks.Give(b);
}

}  // namespace
}  // namespace kelvo
