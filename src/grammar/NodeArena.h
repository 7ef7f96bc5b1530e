#pragma once
// TNodeArena: the memory of one syntax tree. A parse makes hundreds of thousands of small
// nodes that all die together, so they are carved from large blocks instead of being
// allocated one by one, and the whole tree goes at once when its arena does: no node is
// destroyed on its own. Pieces given back while the parse runs (the nodes of a failed match)
// are kept by size and handed out again, so the memory follows what is alive, not what
// was ever tried.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelvo {

class TNodeArena {
 public:
  TNodeArena() = default;
  TNodeArena(const TNodeArena&) = delete;
  TNodeArena& operator=(const TNodeArena&) = delete;

  // `bytes` of memory aligned for any pointer-sized field, alive as long as the arena.
  void* Allocate(size_t bytes) {
    bytes = RoundUp(bytes);
    const size_t words = bytes / kWord;
    if (words < free_.size() && free_[words] != nullptr) {
      void* piece = free_[words];
      free_[words] = *static_cast<void**>(piece);
      return piece;
    }
    if (static_cast<size_t>(end_ - cursor_) < bytes) NewBlock(bytes);
    void* piece = cursor_;
    cursor_ += bytes;
    return piece;
  }

  // Hands back a piece that Allocate gave for `bytes`; it will be given out again for the
  // same size. Large pieces stay unused until the arena goes.
  void Release(void* piece, size_t bytes) {
    const size_t words = RoundUp(bytes) / kWord;
    if (words >= free_.size()) return;
    *static_cast<void**>(piece) = free_[words];
    free_[words] = piece;
  }

  // The bytes taken from the system so far.
  size_t Reserved() const { return reserved_; }

 private:
  static constexpr size_t kWord = sizeof(void*);
  static constexpr size_t kFirstBlock = size_t{16} << 10;
  static constexpr size_t kLargestBlock = size_t{4} << 20;

  static size_t RoundUp(size_t bytes) {
    return bytes < kWord ? kWord : (bytes + kWord - 1) & ~(kWord - 1);
  }

  [[gnu::noinline]] void NewBlock(size_t atLeast) {
    // Blocks grow with the tree, so a small source takes little and a large one few blocks.
    size_t size = blocks_.empty() ? kFirstBlock : std::min(reserved_, kLargestBlock);
    if (size < atLeast) size = atLeast;
    blocks_.push_back(std::unique_ptr<std::byte[]>(new std::byte[size]));  // left uninitialised
    cursor_ = blocks_.back().get();
    end_ = cursor_ + size;
    reserved_ += size;
  }

  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* cursor_ = nullptr;
  std::byte* end_ = nullptr;
  size_t reserved_ = 0;
  // Given-back pieces of each size in words, linked through their first word.
  std::array<void*, 32> free_{};
};

}  // namespace kelvo
