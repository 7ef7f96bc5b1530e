#include "platform/TimeAnalyzer.h"

#include <chrono>
#include <numeric>
#include <utility>

namespace kelvo {

namespace {

int64_t SteadyMicroseconds() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TTimeAnalyzer::TTimeAnalyzer(std::function<int64_t()> microseconds)
    : microseconds_(microseconds ? std::move(microseconds) : SteadyMicroseconds) {
  std::iota(order_.begin(), order_.end(), 0);
}

void TTimeAnalyzer::Reset() {
  for (TSlot& s : slots_) {
    s.Passes = 0;
    s.TotalMs = 0;
    s.Depth = 0;
    s.TotalUs = 0;
  }
  Enter(0);
}

void TTimeAnalyzer::Enter(int slot) {
  if (!Valid(slot)) return;
  TSlot& s = slots_[slot];
  if (s.Depth == 0) {
    s.StartUs = microseconds_();
    s.StartMs = static_cast<uint32_t>(s.StartUs / 1000);
  }
  ++s.Depth;
}

void TTimeAnalyzer::Leave(int slot) {
  if (!Valid(slot)) return;
  TSlot& s = slots_[slot];
  if (s.Depth <= 0) return;
  if (--s.Depth > 0) return;
  const int64_t nowUs = microseconds_();
  // The tick wraps as a 32-bit counter does; the difference stays right across the wrap.
  const uint32_t nowMs = static_cast<uint32_t>(nowUs / 1000);
  s.TotalMs = static_cast<int32_t>(static_cast<uint32_t>(s.TotalMs) + (nowMs - s.StartMs));
  s.TotalUs += nowUs - s.StartUs;
  ++s.Passes;
}

void TTimeAnalyzer::ShowResult() {
  Leave(0);
  if (OnShowResult) OnShowResult();
}

double TTimeAnalyzer::SlotValue(int slot, int column) const {
  if (!Valid(slot)) return 0;
  const TSlot& s = slots_[slot];
  if (s.Passes <= 0) return 0;
  switch (column) {
    case kSlotColumn:
      return slot;
    case kPassesColumn:
      return s.Passes;
    case kTotalColumn:
      return s.TotalMs;
    case kPercentColumn:
      return slots_[0].TotalMs < 1 ? 0.0 : s.TotalMs * 100.0 / slots_[0].TotalMs;
    case kAverageColumn:
      return static_cast<double>(s.TotalMs) / s.Passes;
    case kMicrosColumn:
      return static_cast<double>(s.TotalUs);
    default:
      return 0;
  }
}

int32_t TTimeAnalyzer::Depth(int slot) const { return Valid(slot) ? slots_[slot].Depth : 0; }

void TTimeAnalyzer::SortBy(TOrder order) {
  std::iota(order_.begin(), order_.end(), 0);
  int column = kSlotColumn;
  switch (order) {
    case TOrder::Number:
      return;
    case TOrder::Total:
      column = kTotalColumn;
      break;
    case TOrder::Average:
      column = kAverageColumn;
      break;
    case TOrder::Passes:
      column = kPassesColumn;
      break;
  }
  SortSlotsDescending(order_.data(), 0, kSlots - 1,
                      [this, column](int slot) { return SlotValue(slot, column); });
}

void SortSlotsDescending(int* order, int left, int right, const std::function<double(int)>& key) {
  // The parts are sorted the same way; the larger one goes round the loop, the smaller one
  // into the recursion, so the depth stays logarithmic.
  while (left < right) {
    double pivot = 0;
    bool differ = false;
    for (int j = left + 1; j <= right; ++j) {
      const double before = key(order[j - 1]);
      const double here = key(order[j]);
      if (before != here) {
        pivot = before > here ? before : here;
        differ = true;
        break;
      }
    }
    if (!differ) return;
    // Some key lies below the pivot and some at or above it, so both scans stop inside the
    // range and both parts are shorter than the range.
    int i = left;
    int k = right;
    for (;;) {
      while (key(order[i]) >= pivot) ++i;
      while (key(order[k]) < pivot) --k;
      if (k < i) break;
      std::swap(order[i], order[k]);
    }
    if (k - left < right - i) {
      SortSlotsDescending(order, left, k, key);
      left = i;
    } else {
      SortSlotsDescending(order, i, right, key);
      right = k;
    }
  }
}

}  // namespace kelvo
