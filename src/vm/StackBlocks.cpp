#include "vm/StackBlocks.h"

#include <sys/mman.h>

#include <new>

namespace kelvo {

TStackBlocks::TStackBlocks(size_t cells) : bytes_(cells * sizeof(TScriptValue)) {
  spare_.reserve(kSpare);
}

TStackBlocks::~TStackBlocks() {
  for (TScriptValue* block : spare_) munmap(block, bytes_);
}

TScriptValue* TStackBlocks::Take() {
  if (!spare_.empty()) {
    TScriptValue* block = spare_.back();
    spare_.pop_back();
    return block;
  }
  void* p = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return static_cast<TScriptValue*>(p);
}

void TStackBlocks::Give(TScriptValue* block) {
  if (!block) return;
  if (spare_.size() < kSpare)
    spare_.push_back(block);
  else
    munmap(block, bytes_);
}

}  // namespace kelvo
