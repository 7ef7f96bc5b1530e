#pragma once
// TRapidStringList: the member names of a class in slot order, as symbol numbers, with a
// lookup that takes a slot hint so that a repeated lookup costs one comparison.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kelvo {

class TSymbolTable;
class TCountingAllocator;

class TRapidStringList {
 public:
  // Entries are accounted as blocks of the counting allocator when one is given.
  TRapidStringList(TSymbolTable& symbols, TCountingAllocator* allocator);
  ~TRapidStringList();
  TRapidStringList(const TRapidStringList&) = delete;
  TRapidStringList& operator=(const TRapidStringList&) = delete;

  int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
  // Interns the name and appends an entry; returns its slot.
  int32_t Append(std::string_view name);
  // The hint's slot when it holds the symbol; otherwise the last slot holding it, searching
  // down from the end, or -1. The result is written back into the hint.
  int32_t Find(int32_t symbol, int32_t& hint) const {
    if (hint >= 0 && hint < Count() && entries_[hint].symbol == symbol) return hint;
    hint = FindLast(symbol);
    return hint;
  }
  int32_t Find(int32_t symbol) const {
    int32_t hint = -1;
    return Find(symbol, hint);
  }
  int32_t SymbolAt(int32_t slot) const;
  // The text of the entry's symbol; empty for a slot outside the list.
  const std::string& NameAt(int32_t slot) const;
  void Delete(int32_t slot);
  void Clear();

 private:
  // A short list is searched from the end; a longer one keeps an index from each symbol to
  // its last slot, so that building a class with many members stays linear.
  static constexpr int32_t kIndexedFrom = 16;

  struct Entry {
    int32_t symbol;
    int32_t reserved;  // always 0
  };

  int32_t FindLast(int32_t symbol) const {
    if (Count() < kIndexedFrom) {
      int32_t slot = Count() - 1;
      while (slot >= 0 && entries_[slot].symbol != symbol) --slot;
      return slot;
    }
    auto found = lastSlot_.find(symbol);
    return found != lastSlot_.end() ? found->second : -1;
  }
  void RebuildIndex();

  TSymbolTable& symbols_;
  TCountingAllocator* allocator_;
  std::vector<Entry> entries_;
  std::unordered_map<int32_t, int32_t> lastSlot_;  // kept while Count() >= kIndexedFrom
};

}  // namespace kelvo
