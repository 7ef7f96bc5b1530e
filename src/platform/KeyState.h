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

// Keys pressed and released by hand: scripted input of headless runs, tests.
class TSettableKeys : public TKeyState {
 public:
  static constexpr int kKeys = 256;
  bool IsKeyDown(int virtualKey) const override {
    return virtualKey >= 0 && virtualKey < kKeys && down_[virtualKey];
  }
  void SetKeyDown(int virtualKey, bool down) {
    if (virtualKey >= 0 && virtualKey < kKeys) down_[virtualKey] = down;
  }

 private:
  std::bitset<kKeys> down_;
};

}  // namespace kelvo
