#pragma once
// The status bar's panels: three, each at least 50 pixels wide and as wide as its text needs.
// Panel 0 shows the pause ("一時停止中"), panel 1 what became of the last capture (a saved
// screenshot, a recording); the last is free for what later windows want to say.
#include <array>
#include <cstdint>
#include <string>

namespace kelvo {

class TStatusBar {
 public:
  static constexpr int kPanels = 3;
  static constexpr int32_t kPanelWidth = 50;
  enum TPanel { kPausePanel = 0, kCapturePanel = 1 };

  // The panel's text (UTF-8); out-of-range panels are ignored.
  void SetText(int panel, std::string utf8) {
    if (panel >= 0 && panel < kPanels) texts_[panel] = std::move(utf8);
  }
  const std::string& Text(int panel) const { return texts_.at(panel); }

 private:
  std::array<std::string, kPanels> texts_;
};

}  // namespace kelvo
