#pragma once
// The keyboard's keys by Windows virtual-key code, which games test with getkey: one table
// from SDL key codes to the codes, and the key state kept per physical key, so that a code
// two keys share (Shift, Ctrl, Alt, Enter) stays down while either is held.
#include <functional>
#include <set>

namespace kelvo {

// The codes a key stands for: its own and, for the keys with a left and a right one, the
// side's (VK_LSHIFT …); 0 where there is none.
struct TVirtualKeys {
  int Code = 0;
  int Side = 0;
};
TVirtualKeys VirtualKeysOf(int sdlKeycode);

class TKeyTracker {
 public:
  // A key went down or up: reports each code whose state changed through it.
  void Change(int sdlKeycode, bool down, const std::function<void(int code, bool down)>& report);
  // Every key up (the window lost the focus, so releases would not come).
  void ReleaseAll(const std::function<void(int code, bool down)>& report);

 private:
  bool CodeHeld(int code) const;
  std::set<int> held_;  // SDL key codes
};

}  // namespace kelvo
