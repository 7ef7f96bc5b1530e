#pragma once
// The timers of the main window's components, on the run's clock: the sequencer's 50 ms
// timer that pumps the music whatever the frame loop does, and the loader window's 100 ms
// timer. The loops of a run (the event loop, the loop of a modal window, the headless passes)
// tick them; a timer fires at most once for each tick, and time it missed is not made up.
#include <cstdint>
#include <functional>
#include <vector>

namespace kelvo {

class TTimer {
 public:
  TTimer(double intervalMs, std::function<void()> onTimer)
      : interval_(intervalMs), onTimer_(std::move(onTimer)) {}
  // Switched on at `nowMs`, it fires an interval later.
  void SetEnabled(bool on, double nowMs) {
    if (on && !enabled_) due_ = nowMs + interval_;
    enabled_ = on;
  }
  bool Enabled() const { return enabled_; }
  void Tick(double nowMs) {
    if (!enabled_ || nowMs < due_) return;
    due_ = nowMs + interval_;
    onTimer_();
  }

 private:
  double interval_;
  std::function<void()> onTimer_;
  bool enabled_ = false;
  double due_ = 0;
};

class TTimers {
 public:
  void Add(TTimer& timer) { timers_.push_back(&timer); }
  void Remove(TTimer& timer) { std::erase(timers_, &timer); }
  void Tick(double nowMs) {
    for (TTimer* t : timers_) t->Tick(nowMs);
  }

 private:
  std::vector<TTimer*> timers_;
};

}  // namespace kelvo
