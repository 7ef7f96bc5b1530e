#pragma once
// The script random generator: a 30-bit multiplicative generator behind rnd() and the file
// hash code of the boot. Both share one state, so computing a hash leaves rnd() in a state
// determined by the hashed bytes.
#include <cstdint>

namespace kelvo {

class TScriptRandom {
 public:
  static constexpr uint32_t kSeedMask = 123459876;   // the state seeding with 0 gives
  static constexpr uint32_t kMultiplier = 48828125;  // 5^11
  static constexpr uint32_t kStateMask = (1u << 30) - 1;
  static constexpr uint32_t kRange = 1u << 30;  // draws lie in 0 … kRange - 1

  // The state becomes x XOR 123459876.
  void Seed(uint32_t x) { state_ = x ^ kSeedMask; }
  // state := state × 48828125 AND (2^30 − 1); answers the new state.
  uint32_t Draw() {
    state_ = static_cast<uint32_t>(static_cast<uint64_t>(state_) * kMultiplier) & kStateMask;
    return state_;
  }
  uint32_t State() const { return state_; }

 private:
  uint32_t state_ = kSeedMask;
};

}  // namespace kelvo
