#pragma once
// A map from symbols (non-negative integers) to indexes in one flat array: open addressing
// with linear probing, at most half full. Copying it is one allocation, which matters for a
// class's method index, copied from its parent's for every class that loads.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvo {

class TSymbolIndexMap {
 public:
  // The index of the symbol, or -1.
  int32_t Find(int32_t symbol) const {
    if (slots_.empty() || symbol < 0) return -1;
    for (size_t i = Home(symbol);; i = (i + 1) & mask_) {
      const TSlot& slot = slots_[i];
      if (slot.Symbol == symbol) return slot.Index;
      if (slot.Symbol == kEmpty) return -1;
    }
  }
  // Enters the symbol (>= 0) with the index unless it is already in; the index it has either
  // way.
  int32_t TryEmplace(int32_t symbol, int32_t index) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    for (size_t i = Home(symbol);; i = (i + 1) & mask_) {
      TSlot& slot = slots_[i];
      if (slot.Symbol == symbol) return slot.Index;
      if (slot.Symbol == kEmpty) {
        slot = {symbol, index};
        ++count_;
        return index;
      }
    }
  }
  size_t Size() const { return count_; }
  void Clear() {
    slots_.clear();
    mask_ = 0;
    count_ = 0;
  }

 private:
  static constexpr int32_t kEmpty = -1;
  struct TSlot {
    int32_t Symbol = kEmpty;
    int32_t Index = 0;
  };

  size_t Home(int32_t symbol) const {
    return (static_cast<uint32_t>(symbol) * 0x9E3779B1u >> 7) & mask_;
  }
  void Grow() {
    std::vector<TSlot> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, TSlot{});
    mask_ = slots_.size() - 1;
    count_ = 0;
    for (const TSlot& slot : old)
      if (slot.Symbol != kEmpty) TryEmplace(slot.Symbol, slot.Index);
  }

  std::vector<TSlot> slots_;
  size_t mask_ = 0;
  size_t count_ = 0;
};

}  // namespace kelvo
