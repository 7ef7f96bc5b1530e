#pragma once
// The keyboard as the natives see it: whether a key, named by its Windows virtual-key code
// (0 … 255), is down at this moment. The window implements it over its event loop; headless
// runs and tests use the kinds below.
#include <bitset>

namespace kelvo {

class TKeyState {
 public:
  virtual ~TKeyState() = default;
  virtual bool IsKeyDown(int virtualKey) const = 0;
};

// No key is ever down.
class TNoKeys : public TKeyState {
 public:
  bool IsKeyDown(int) const override { return false; }
};

// Keys pressed and released by the window, by scripted input of headless runs, by tests. A
// press is latched: a key pressed and released again before the game's next step still reads
// as down during that step (EndStep ends it), so a short tap between two steps is not lost.
class TSettableKeys : public TKeyState {
 public:
  static constexpr int kKeys = 256;
  bool IsKeyDown(int virtualKey) const override {
    return virtualKey >= 0 && virtualKey < kKeys && (down_[virtualKey] || latched_[virtualKey]);
  }
  void SetKeyDown(int virtualKey, bool down) {
    if (virtualKey < 0 || virtualKey >= kKeys) return;
    down_[virtualKey] = down;
    if (down) latched_[virtualKey] = true;
  }
  // A step of the game has run: released keys read as up from now on.
  void EndStep() { latched_.reset(); }

 private:
  std::bitset<kKeys> down_;
  std::bitset<kKeys> latched_;
};

}  // namespace kelvo
