#pragma once
// TFirstFitBitmap: a set of indexes 0..Size()-1 that answers its smallest member in a few
// steps whatever its size. Level 0 holds one bit per index; each word of a level above has
// one bit per word of the level below, set when that word is not zero. The top level is one
// word, so finding the smallest member walks one word per level: four levels cover 16
// million indexes. Most pools fit in one word of level 0, and most changes leave the word
// of level 0 non-empty before and after: those take one word and no loop.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvo {

class TFirstFitBitmap {
 public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  size_t Size() const { return size_; }

  // Extends the index range to `size` (never shrinks it); the new indexes are not members.
  // The words are allocated in doubling steps, so growing one index at a time costs
  // constant time per index.
  void Grow(size_t size) {
    if (size <= size_) return;
    size_ = size;
    const size_t words = WordsFor(size);
    if (!levels_.empty() && words <= levels_[0].size()) return;
    size_t capacity = levels_.empty() ? 1 : levels_[0].size();
    while (capacity < words) capacity *= 2;
    levels_.resize(1);
    levels_[0].resize(capacity, 0);
    base_ = levels_[0].data();
    // Rebuild the summaries: each level is 64 times smaller than the one below.
    while (levels_.back().size() > 1) {
      const std::vector<uint64_t>& below = levels_.back();
      std::vector<uint64_t> above(WordsFor(below.size()), 0);
      for (size_t i = 0; i < below.size(); ++i)
        if (below[i] != 0) above[i / 64] |= uint64_t{1} << (i % 64);
      levels_.push_back(std::move(above));
    }
  }

  // Removes every member and every index.
  void Clear() {
    levels_.clear();
    base_ = nullptr;
    size_ = 0;
  }

  bool Has(size_t index) const { return index < size_ && (base_[index / 64] >> (index % 64)) & 1u; }

  void Set(size_t index) {
    uint64_t& word = base_[index / 64];
    if (word != 0 || levels_.size() == 1) {  // no level above, or it shows this word already
      word |= uint64_t{1} << (index % 64);
      return;
    }
    SetFrom(index);
  }

  void Reset(size_t index) {
    uint64_t& word = base_[index / 64];
    word &= ~(uint64_t{1} << (index % 64));
    if (word != 0 || levels_.size() == 1) return;  // the levels above stay
    ResetAbove(index / 64);
  }

  // The smallest member, or npos when there is none.
  size_t First() const {
    if (levels_.size() == 1)
      return base_[0] ? static_cast<size_t>(__builtin_ctzll(base_[0])) : npos;
    if (levels_.empty() || levels_.back()[0] == 0) return npos;
    size_t index = 0;
    for (size_t level = levels_.size(); level-- > 0;)
      index = index * 64 + static_cast<size_t>(__builtin_ctzll(levels_[level][index]));
    return index;
  }

 private:
  static size_t WordsFor(size_t bits) { return bits == 0 ? 1 : (bits + 63) / 64; }

  // Set, level by level from level 0, for an index whose word of level 0 may be empty.
  void SetFrom(size_t index) {
    for (size_t level = 0; level < levels_.size(); ++level, index /= 64) {
      uint64_t& word = levels_[level][index / 64];
      const bool wasEmpty = word == 0;
      word |= uint64_t{1} << (index % 64);
      if (!wasEmpty) return;  // the levels above already show this word
    }
  }

  // Clears the bit of an emptied word of level 0 in the levels above.
  void ResetAbove(size_t index) {
    for (size_t level = 1; level < levels_.size(); ++level, index /= 64) {
      uint64_t& word = levels_[level][index / 64];
      word &= ~(uint64_t{1} << (index % 64));
      if (word != 0) return;  // the word still has members: the levels above stay
    }
  }

  std::vector<std::vector<uint64_t>> levels_;
  uint64_t* base_ = nullptr;  // the words of level 0
  size_t size_ = 0;
};

}  // namespace kelvo
