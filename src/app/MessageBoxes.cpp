/*
 * Keeps the boxes as a stack: Open pushes a box with a rising number, CloseTop pops the top one,
 * and IsOpen tells a waiting report whether its own box is gone yet.
 */
#include "app/MessageBoxes.h"

#include <algorithm>

namespace kelvo {

int64_t TMessageBoxes::Open(std::string text) {
  boxes_.push_back({next_, std::move(text)});
  return next_++;
}

bool TMessageBoxes::IsOpen(int64_t box) const {
  return std::any_of(boxes_.begin(), boxes_.end(),
                     [box](const TBox& b) { return b.Number == box; });
}

void TMessageBoxes::CloseTop() {
  if (!boxes_.empty()) boxes_.pop_back();
}

std::string TMessageBoxes::TopText() const {
  return boxes_.empty() ? std::string() : boxes_.back().Text;
}

bool TMessageBoxes::KeyTyped(int virtualKey) {
  // Enter, Space and Escape; any other key is answered false and goes on elsewhere.
  if (virtualKey != 0x0D && virtualKey != 0x20 && virtualKey != 0x1B) return false;
  CloseTop();
  return true;
}

}  // namespace kelvo
