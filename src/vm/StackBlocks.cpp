#include "vm/StackBlocks.h"

#include <sys/mman.h>

#include <new>

namespace kelvo {

TStackBlocks::TStackBlocks(size_t cells) : bytes_(cells * sizeof(TScriptValue)) {
  spare_.reserve(kSpare);
}

TStackBlocks::~TStackBlocks() {
  for (char* chunk : chunks_) munmap(chunk, bytes_ * kChunkBlocks);
}

TScriptValue* TStackBlocks::Take() {
  for (std::vector<TScriptValue*>* kept : {&spare_, &empty_}) {
    if (kept->empty()) continue;
    TScriptValue* block = kept->back();
    kept->pop_back();
    return block;
  }
  if (next_ == end_) {
    const size_t size = bytes_ * kChunkBlocks;
    // Room is made first: a mapping made is always recorded, and Give, which runs in
    // destructors, never needs memory to keep a block (it keeps at most every block made).
    chunks_.reserve(chunks_.size() + 1);
    empty_.reserve((chunks_.size() + 1) * kChunkBlocks);
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    next_ = static_cast<char*>(p);
    end_ = next_ + size;
    chunks_.push_back(next_);
  }
  auto* block = reinterpret_cast<TScriptValue*>(next_);
  next_ += bytes_;
  return block;
}

void TStackBlocks::Give(TScriptValue* block) {
  if (!block) return;
  if (spare_.size() < kSpare) {
    spare_.push_back(block);
    return;
  }
  // The pages go back to the system; the addresses read as zeros when they are used again.
  madvise(block, bytes_, MADV_DONTNEED);
  empty_.push_back(block);
}

}  // namespace kelvo
