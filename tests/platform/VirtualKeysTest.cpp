/*
 * Tests the mapping from SDL key codes to a Windows virtual key Code and a left or right Side
 * code, and the tracker that reports key changes. TKeyTracker's Change and ReleaseAll call the
 * report with each code whose down state changes, and the report lambda fails on any repeat.
 */
#include "platform/VirtualKeys.h"

#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include <map>

namespace kelvo::testing {
namespace {

TEST(VirtualKeysTest, KeysMapToTheirWindowsCodes) {
  struct Case {
    int sdl, code, side;
  };
  // Letters map to their capitals and keys with no code give 0; in these cases only the modifiers
  // have a Side.
  const Case cases[] = {
      {'a', 'A', 0},
      {'z', 'Z', 0},
      {'0', '0', 0},
      {'9', '9', 0},
      {SDLK_LEFT, 0x25, 0},
      {SDLK_UP, 0x26, 0},
      {SDLK_RIGHT, 0x27, 0},
      {SDLK_DOWN, 0x28, 0},
      {SDLK_F1, 0x70, 0},
      {SDLK_F12, 0x7B, 0},
      {SDLK_RETURN, 0x0D, 0},
      {SDLK_KP_ENTER, 0x0D, 0},
      {SDLK_ESCAPE, 0x1B, 0},
      {SDLK_SPACE, 0x20, 0},
      {SDLK_LSHIFT, 0x10, 0xA0},
      {SDLK_RSHIFT, 0x10, 0xA1},
      {SDLK_LCTRL, 0x11, 0xA2},
      {SDLK_RALT, 0x12, 0xA5},
      {SDLK_KP_0, 0x60, 0},
      {SDLK_KP_9, 0x69, 0},
      {SDLK_KP_PLUS, 0x6B, 0},
      {SDLK_KP_DIVIDE, 0x6F, 0},
      {SDLK_VOLUMEUP, 0, 0},
  };
  for (const Case& c : cases) {
    const TVirtualKeys k = VirtualKeysOf(c.sdl);
    EXPECT_EQ(k.Code, c.code) << c.sdl;
    EXPECT_EQ(k.Side, c.side) << c.sdl;
  }
}

TEST(VirtualKeysTest, ASharedCodeStaysDownWhileEitherKeyIsHeld) {
  TKeyTracker keys;
  std::map<int, bool> state;
  auto report = [&state](int code, bool down) {
    EXPECT_NE(state[code], down) << "a repeated report for " << code;
    state[code] = down;
  };
  // Both shifts share 0x10, which stays down until the last shift is released, while 0xA0 and 0xA1
  // follow each key.
  keys.Change(SDLK_LSHIFT, true, report);
  keys.Change(SDLK_RSHIFT, true, report);
  keys.Change(SDLK_LSHIFT, false, report);
  EXPECT_TRUE(state[0x10]);
  EXPECT_FALSE(state[0xA0]);
  EXPECT_TRUE(state[0xA1]);
  keys.Change(SDLK_RSHIFT, false, report);
  EXPECT_FALSE(state[0x10]);

  keys.Change(SDLK_RETURN, true, report);
  keys.Change(SDLK_KP_ENTER, true, report);
  keys.Change('a', true, report);
  keys.ReleaseAll(report);
  EXPECT_FALSE(state[0x0D]);
  EXPECT_FALSE(state['A']);
}

}  // namespace
}  // namespace kelvo::testing
