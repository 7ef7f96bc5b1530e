#pragma once
// The performance analyzer: wall-clock time spent in the main phases of the system. Code
// brackets a phase with Enter and Leave on a numbered slot (TTimeSection does both); the
// result lists, per slot, how often the phase ran, its total and average time and its share of
// the whole measurement (slot 0, from Reset to ShowResult).
//
// Time is counted twice: in whole milliseconds of a 32-bit tick, as the result table has always
// shown it, and in microseconds beside it, so that the short phases of a fast game do not all
// read 0. Both come from one microsecond clock (the tick is its milliseconds).
//
// Slots in use: 0 the whole measurement; 1 clearing the values of the tree before a page is
// loaded again; 10 lexing and parsing one class source; 45 one frame-loop tick (process steps
// and the sound pump); 46 presenting the frame at the end of a tick; 47 one step of the root
// process; 48, 49, 50 drawing the sprites, presenting, filling the background; 60 to 63 the
// phases of loading a page (deleting "usr", reading the page, compiling, patterns) and 65 the
// whole load; 64 a long pattern reading of markup; 66 building a resource from its file;
// 70 evaluating a snippet, compiling included; 72 running the snippet's process.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace kelvo {

class TTimeAnalyzer {
 public:
  static constexpr int kSlots = 256;
  // Columns of SlotValue: the five of the result table, then the total in microseconds.
  enum TColumn {
    kSlotColumn,
    kPassesColumn,
    kTotalColumn,
    kPercentColumn,
    kAverageColumn,
    kMicrosColumn,
    kColumns
  };
  // The four orders of the result table.
  enum class TOrder { Number, Total, Average, Passes };

  // `microseconds` reads the clock; without one the monotonic system clock is used.
  explicit TTimeAnalyzer(std::function<int64_t()> microseconds = {});

  // Every slot back to no passes and no time, then Enter(0).
  void Reset();
  // Opens a bracket of the slot; only the outermost bracket of a slot takes the start time.
  void Enter(int slot);
  // Closes a bracket; when the outermost one closes, its time is added and the pass counted.
  // A Leave without an open bracket does nothing (a Reset may come while phases are open).
  void Leave(int slot);
  // Leave(0), then shows the result (the hook the result window installs).
  void ShowResult();
  std::function<void()> OnShowResult;

  // 0 for a slot outside 0 … 255 or without passes; otherwise the column's value: the slot
  // number, the passes, the total milliseconds, the percentage of slot 0's total (0 while that
  // is below 1 ms), the average milliseconds, the total microseconds.
  double SlotValue(int slot, int column) const;

  // The display order: the slots in the order the result table walks them.
  const std::array<int, kSlots>& Order() const { return order_; }
  // Number order is 0 … 255; the other orders sort 0 … 255 by their key, descending.
  void SortBy(TOrder order);

  // Open brackets of a slot (0 outside 0 … 255).
  int32_t Depth(int slot) const;

 private:
  struct TSlot {
    uint32_t StartMs = 0;
    int32_t Passes = 0;
    int32_t TotalMs = 0;
    int32_t Depth = 0;
    int64_t StartUs = 0;
    int64_t TotalUs = 0;
  };
  static bool Valid(int slot) { return slot >= 0 && slot < kSlots; }

  std::function<int64_t()> microseconds_;
  std::array<TSlot, kSlots> slots_{};
  std::array<int, kSlots> order_{};
};

// Sorts the slot numbers order[left … right] by key, descending, with the analyzer's
// quicksort: the pivot is the larger key of the first neighbours that differ, the range is
// split into keys at or above it and keys below it, and both parts are sorted the same way.
void SortSlotsDescending(int* order, int left, int right, const std::function<double(int)>& key);

// Brackets a phase for its lifetime: Enter on construction, Leave when it ends. Next closes
// the phase and opens the following one; End closes it early. A null analyzer measures nothing.
class TTimeSection {
 public:
  TTimeSection(TTimeAnalyzer* analyzer, int slot) : analyzer_(analyzer), slot_(slot) {
    if (analyzer_) analyzer_->Enter(slot_);
  }
  TTimeSection(TTimeAnalyzer& analyzer, int slot) : TTimeSection(&analyzer, slot) {}
  ~TTimeSection() { End(); }
  TTimeSection(const TTimeSection&) = delete;
  TTimeSection& operator=(const TTimeSection&) = delete;

  void Next(int slot) {
    End();
    slot_ = slot;
    if (analyzer_) analyzer_->Enter(slot_);
  }
  void End() {
    if (analyzer_ && slot_ >= 0) analyzer_->Leave(slot_);
    slot_ = -1;
  }

 private:
  TTimeAnalyzer* analyzer_;
  int slot_;
};

}  // namespace kelvo
