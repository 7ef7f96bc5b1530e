#pragma once
// The loader window (TForm1): the splash shown while the system starts, borderless, white and
// above the main window's other windows, centred over the main window: its picture (193 x
// 114), "Now Loading....." at (8, 48) in the Gothic face 24 pixels high, and a progress bar
// of colour 0xD0E0A3 growing along its bottom 4 rows over 2 seconds. It stays at least 2
// seconds and until the system is ready, then ticks the run switch (the game starts) and
// hides; the frame loop shows it again after a run-time error. Its timer ticks every 100 ms,
// and every log line runs the timer's handler too, so it moves during long loads.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/Timers.h"
#include "app/ToolWindows.h"
#include "platform/Clock.h"
#include "platform/Surface.h"

namespace kelvo {

class TLoaderWindow : public TToolWindow {
 public:
  static constexpr int32_t kWidth = 193;
  static constexpr int32_t kHeight = 114;
  static constexpr int32_t kBarRows = 4;
  static constexpr uint32_t kBarColour = 0xD0E0A3;
  static constexpr double kShowMs = 2000;
  static constexpr double kTimerMs = 100;
  static constexpr int32_t kTextX = 8;
  static constexpr int32_t kTextY = 48;
  static constexpr const char* kText = "Now Loading.....";

  // `ready` tells whether the system has started; `startGame` ticks the run switch.
  TLoaderWindow(TClock& clock, std::function<bool()> ready, std::function<void()> startGame);

  // The picture (nullptr: the window stays white).
  void SetPicture(std::shared_ptr<const TSurface> picture) { picture_ = std::move(picture); }
  const std::shared_ptr<const TSurface>& Picture() const { return picture_; }
  TTimer& Timer1() { return timer_; }

  // Sized to the picture and centred over the main window (its outer rectangle): left =
  // main left + (main width - own width) div 2, and the same for the top.
  void FormCreate(TRect mainWindow);
  // Shown: the time is noted and the timer runs.
  void FormShow();
  // The timer's handler (also run by every log line).
  void Timer1Timer();
  // A click on the picture: what the main window's homepage item does.
  void Image1Click() {
    if (OpenMakerPage) OpenMakerPage();
  }
  void FormClose() { Closing = true; }
  std::function<void()> OpenMakerPage;

  // Where the window is, and how far its bar has grown (0 … kWidth pixels).
  TRect Bounds() const { return bounds_; }
  int32_t BarWidth() const { return barWidth_; }
  bool Visible() const { return visible_; }
  // The caption: the path of the page it opened last.
  std::string Caption;
  bool Closing = false;

  // ---- TToolWindow ----
  bool IsOpen() const override { return visible_; }
  void Draw(TUi& ui) override;

 private:
  TClock& clock_;
  std::function<bool()> ready_;
  std::function<void()> startGame_;
  TTimer timer_;
  std::shared_ptr<const TSurface> picture_;
  TRect bounds_{0, 0, kWidth, kHeight};
  double shownAt_ = 0;
  int32_t barWidth_ = 0;
  bool visible_ = false;
};

}  // namespace kelvo
