#pragma once
// The stack blocks of processes. A block is reserved whole (the system commits pages only
// when they are touched); a freed block is kept for the next process instead of being given
// back, up to a few, because short processes come and go often (every destructor and
// collector hook runs in one). A reused block is not cleared: a new process clears the cells
// it starts with, and code never reads a cell below its stack top.
#include <cstddef>
#include <vector>

#include "values/ScriptValue.h"

namespace kelvo {

class TStackBlocks {
 public:
  // Blocks kept for reuse at most.
  static constexpr size_t kSpare = 8;

  explicit TStackBlocks(size_t cells);
  ~TStackBlocks();
  TStackBlocks(const TStackBlocks&) = delete;
  TStackBlocks& operator=(const TStackBlocks&) = delete;

  // A block of `cells` cells: a kept one, or a new zero-filled one. Raises std::bad_alloc.
  TScriptValue* Take();
  // Keeps the block for reuse, or gives it back to the system.
  void Give(TScriptValue* block);

 private:
  size_t bytes_;
  std::vector<TScriptValue*> spare_;
};

}  // namespace kelvo
