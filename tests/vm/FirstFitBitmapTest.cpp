#include "vm/FirstFitBitmap.h"

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace kelvo {
namespace {

// Random members set and reset while the range grows one index at a time and in jumps, so
// that the index passes through one, two and three levels: the smallest member must always
// be the smallest of an ordinary ordered set.
TEST(FirstFitBitmapTest, SmallestMemberAsTheRangeGrows) {
  TFirstFitBitmap bits;
  std::set<size_t> model;
  EXPECT_EQ(bits.First(), TFirstFitBitmap::npos);
  std::mt19937 random(11);
  for (size_t size : {1u, 2u, 63u, 64u, 65u, 4095u, 4096u, 4097u, 70000u, 300000u}) {
    bits.Grow(size);
    ASSERT_EQ(bits.Size(), size);
    ASSERT_EQ(bits.First(), model.empty() ? TFirstFitBitmap::npos : *model.begin());
    for (int step = 0; step < 3000; ++step) {
      // Bias towards the ends of the range and the word edges, where the summaries change.
      size_t index = random() % size;
      if (step % 5 == 0) index = size - 1;
      if (step % 7 == 0) index = (index / 64) * 64;
      if (random() % 3 == 0) {
        bits.Reset(index);
        model.erase(index);
      } else {
        bits.Set(index);
        model.insert(index);
      }
      ASSERT_EQ(bits.Has(index), model.count(index) == 1);
      ASSERT_EQ(bits.First(), model.empty() ? TFirstFitBitmap::npos : *model.begin())
          << "size " << size << " step " << step;
    }
  }
  // Emptied member by member from the smallest up, the next smallest comes each time.
  while (!model.empty()) {
    ASSERT_EQ(bits.First(), *model.begin());
    bits.Reset(*model.begin());
    model.erase(model.begin());
  }
  EXPECT_EQ(bits.First(), TFirstFitBitmap::npos);

  bits.Set(5);
  bits.Clear();
  EXPECT_EQ(bits.Size(), 0u);
  EXPECT_EQ(bits.First(), TFirstFitBitmap::npos);
  bits.Grow(10);
  EXPECT_FALSE(bits.Has(5));  // a cleared set starts empty
}

}  // namespace
}  // namespace kelvo
