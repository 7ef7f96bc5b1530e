/*
 * Runs the splash's timing. FormCreate centres the window, and FormShow notes the time and starts
 * the timer. Each Timer1Timer call then either grows the bar or, after kShowMs and once ready_
 * reports the system started, calls startGame_, stops the timer and hides.
 */
#include "app/LoaderWindow.h"

#include <algorithm>

namespace kelvo {

TLoaderWindow::TLoaderWindow(TClock& clock, std::function<bool()> ready,
                             std::function<void()> startGame)
    : clock_(clock),
      ready_(std::move(ready)),
      startGame_(std::move(startGame)),
      timer_(kTimerMs, [this] { Timer1Timer(); }) {}

// A picture decides the size; without one the kWidth x kHeight defaults hold. A main window 800
// wide with a picture 193 wide gives left = Left + 607 / 2 = Left + 303.
void TLoaderWindow::FormCreate(TRect mainWindow) {
  const int32_t width = picture_ ? picture_->Width() : kWidth;
  const int32_t height = picture_ ? picture_->Height() : kHeight;
  // Halves truncated toward zero, as the window's own arithmetic does.
  const int32_t left = mainWindow.Left + (mainWindow.Width() - width) / 2;
  const int32_t top = mainWindow.Top + (mainWindow.Height() - height) / 2;
  bounds_ = {left, top, left + width, top + height};
}

void TLoaderWindow::FormShow() {
  visible_ = true;
  shownAt_ = clock_.NowMs();
  barWidth_ = 0;
  timer_.SetEnabled(true, shownAt_);
}

void TLoaderWindow::Timer1Timer() {
  // Log lines call this directly as well, so it checks the timer itself and does nothing while the
  // timer is off.
  if (!timer_.Enabled()) return;
  const double elapsed = clock_.NowMs() - shownAt_;
  if (elapsed < kShowMs) {
    const int64_t e = std::max<int64_t>(0, static_cast<int64_t>(elapsed));
    // The bar is elapsed / 2000 of the window width: 1000 ms into a window 193 wide gives 96
    // pixels. The max keeps the bar from shrinking.
    barWidth_ = std::max(barWidth_, static_cast<int32_t>(e * bounds_.Width() / 2000));
    return;
  }
  // Past kShowMs the bar stays where it is, and each tick polls ready_ until it is true.
  if (!ready_()) return;
  startGame_();
  timer_.SetEnabled(false, 0);
  visible_ = false;
}

}  // namespace kelvo
