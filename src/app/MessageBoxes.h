#pragma once
// Message boxes: the modal boxes reports open, each with its text and an OK button, under the
// application's title. A report waits until its own box is closed; a report made while a box
// is open (from an event handled meanwhile) opens its box above it, and the one below shows
// again once that is closed.
#include <cstdint>
#include <string>
#include <vector>

#include "app/ToolWindows.h"
#include "platform/Surface.h"

namespace kelvo {

class TMessageBoxes : public TToolWindow {
 public:
  // Opens a box with the text (Shift-JIS) above the others; answers its number.
  int64_t Open(std::string text);
  bool IsOpen(int64_t box) const;
  // The OK button of the box on top.
  void CloseTop();
  size_t Count() const { return boxes_.size(); }
  // The text of the box on top (Shift-JIS); empty when none is open.
  std::string TopText() const;
  // The boxes' caption (UTF-8): the application's title.
  std::string Caption = "Kelvo System";
  // Where the OK button of the box on top was drawn last, in picture pixels.
  TRect OkRect() const { return okButton_; }

  // ---- TToolWindow ----
  bool IsOpen() const override { return !boxes_.empty(); }
  bool IsModal() const override { return true; }
  // Enter, Space and Escape press OK.
  bool KeyTyped(int virtualKey) override;
  void Draw(TUi& ui) override;

 private:
  struct TBox {
    int64_t Number;
    std::string Text;
  };
  std::vector<TBox> boxes_;
  int64_t next_ = 1;
  TRect okButton_;
};

}  // namespace kelvo
