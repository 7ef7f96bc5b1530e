#include "vm/StackBlocks.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>

namespace kelvo {

namespace {

constexpr size_t kCacheLine = 64;

size_t PageSize() {
  const long page = sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<size_t>(page) : 4096;
}

}  // namespace

TStackBlocks::TStackBlocks(size_t cells)
    : bytes_(cells * sizeof(TScriptValue)),
      page_(PageSize()),
      span_((bytes_ + page_ - 1) / page_ * page_ + page_) {
  spare_.reserve(kSpare);
}

TStackBlocks::~TStackBlocks() {
  for (char* chunk : chunks_) munmap(chunk, span_ * kChunkBlocks);
}

TScriptValue* TStackBlocks::Take() {
  for (std::vector<TScriptValue*>* kept : {&spare_, &empty_}) {
    if (kept->empty()) continue;
    TScriptValue* block = kept->back();
    kept->pop_back();
    return block;
  }
  if (next_ == end_) {
    const size_t size = span_ * kChunkBlocks;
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
  // Block k begins k cache lines into its span (modulo a page).
  const size_t colour = made_++ % (page_ / kCacheLine) * kCacheLine;
  auto* block = reinterpret_cast<TScriptValue*>(next_ + colour);
  next_ += span_;
  return block;
}

void TStackBlocks::Give(TScriptValue* block) {
  if (!block) return;
  if (spare_.size() < kSpare) {
    spare_.push_back(block);
    return;
  }
  // The pages go back to the system; the addresses read as zeros when they are used again.
  // Spans begin on a page, and a block less than a page into its span.
  char* span = reinterpret_cast<char*>(block);
  span -= reinterpret_cast<uintptr_t>(span) % page_;
  madvise(span, span_, MADV_DONTNEED);
  empty_.push_back(block);
}

}  // namespace kelvo
