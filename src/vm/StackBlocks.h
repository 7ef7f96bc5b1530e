#pragma once
// The stack blocks of processes. A block is reserved whole (the system commits pages only
// when they are touched); a freed block is kept for the next process instead of being given
// back, up to a few, because short processes come and go often (every destructor and
// collector hook runs in one). A reused block is not cleared: a new process clears the cells
// it starts with, and code never reads a cell below its stack top.
//
// Blocks are reserved kChunkBlocks at a time, in one mapping: a page of many thousand placed
// objects starts as many processes, and a mapping of its own for each would cost a system
// call apiece. A block freed beyond the few kept has its pages given back to the system, and
// its addresses wait for the next process; the mappings go when the machine does.
//
// Each block lies in a span one page longer than the block, and begins a number of cache
// lines into it that differs from block to block. A process touches the top of its stack at
// every step; were all blocks a whole number of pages apart, the tops of thousands of
// processes stepped in turn would fall on the same few sets of the caches and evict
// each other.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "values/ScriptValue.h"

namespace kelvo {

class TStackBlocks {
 public:
  // Blocks kept for reuse with their pages at most.
  static constexpr size_t kSpare = 8;
  // Blocks reserved by one mapping.
  static constexpr size_t kChunkBlocks = 64;

  explicit TStackBlocks(size_t cells);
  ~TStackBlocks();
  TStackBlocks(const TStackBlocks&) = delete;
  TStackBlocks& operator=(const TStackBlocks&) = delete;

  // A block of `cells` cells: a kept one, or a zero-filled one. Raises std::bad_alloc.
  TScriptValue* Take();
  // Keeps the block for reuse, or gives its pages back to the system.
  void Give(TScriptValue* block);

 private:
  size_t bytes_;
  size_t page_;                       // the system's page
  size_t span_;                       // a block's share of a mapping: whole pages, one spare
  size_t made_ = 0;                   // blocks made so far (each one's place in its span)
  std::vector<TScriptValue*> spare_;  // freed blocks with their pages
  std::vector<TScriptValue*> empty_;  // freed blocks whose pages went back (zero-filled)
  std::vector<char*> chunks_;         // the mappings
  char* next_ = nullptr;              // the first block of the last mapping not yet taken
  char* end_ = nullptr;               // the end of the last mapping
};

}  // namespace kelvo
