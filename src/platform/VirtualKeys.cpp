/*
 * Maps SDL keycodes to the player's virtual key codes and tracks which keys are held, so that a
 * code shared by two physical keys is reported once. VirtualKeysOf gives each keycode a code and,
 * for Shift, Ctrl and Alt, a side code for the left or right key alone. TKeyTracker keeps the held
 * SDL keycodes; Change updates them and reports only the codes whose held state changed, and
 * ReleaseAll lifts every held key through Change.
 */
#include "platform/VirtualKeys.h"

#include <SDL2/SDL_keycode.h>

#include <vector>

namespace kelvo {

namespace {

// Side is the code of the left or right key alone, 0 where the key has none.
struct TKeyRow {
  SDL_Keycode Sdl;
  int Code;
  int Side;
};

// Letters and digits are their upper-case ASCII codes and come before the table.
constexpr TKeyRow kKeyTable[] = {
    {SDLK_BACKSPACE, 0x08, 0},    {SDLK_TAB, 0x09, 0},          {SDLK_RETURN, 0x0D, 0},
    {SDLK_KP_ENTER, 0x0D, 0},     {SDLK_LSHIFT, 0x10, 0xA0},    {SDLK_RSHIFT, 0x10, 0xA1},
    {SDLK_LCTRL, 0x11, 0xA2},     {SDLK_RCTRL, 0x11, 0xA3},     {SDLK_LALT, 0x12, 0xA4},
    {SDLK_RALT, 0x12, 0xA5},      {SDLK_PAUSE, 0x13, 0},        {SDLK_CAPSLOCK, 0x14, 0},
    {SDLK_ESCAPE, 0x1B, 0},       {SDLK_SPACE, 0x20, 0},        {SDLK_PAGEUP, 0x21, 0},
    {SDLK_PAGEDOWN, 0x22, 0},     {SDLK_END, 0x23, 0},          {SDLK_HOME, 0x24, 0},
    {SDLK_LEFT, 0x25, 0},         {SDLK_UP, 0x26, 0},           {SDLK_RIGHT, 0x27, 0},
    {SDLK_DOWN, 0x28, 0},         {SDLK_PRINTSCREEN, 0x2C, 0},  {SDLK_INSERT, 0x2D, 0},
    {SDLK_DELETE, 0x2E, 0},       {SDLK_LGUI, 0x5B, 0},         {SDLK_RGUI, 0x5C, 0},
    {SDLK_APPLICATION, 0x5D, 0},  {SDLK_KP_0, 0x60, 0},         {SDLK_KP_1, 0x61, 0},
    {SDLK_KP_2, 0x62, 0},         {SDLK_KP_3, 0x63, 0},         {SDLK_KP_4, 0x64, 0},
    {SDLK_KP_5, 0x65, 0},         {SDLK_KP_6, 0x66, 0},         {SDLK_KP_7, 0x67, 0},
    {SDLK_KP_8, 0x68, 0},         {SDLK_KP_9, 0x69, 0},         {SDLK_KP_MULTIPLY, 0x6A, 0},
    {SDLK_KP_PLUS, 0x6B, 0},      {SDLK_KP_MINUS, 0x6D, 0},     {SDLK_KP_PERIOD, 0x6E, 0},
    {SDLK_KP_DIVIDE, 0x6F, 0},    {SDLK_F1, 0x70, 0},           {SDLK_F2, 0x71, 0},
    {SDLK_F3, 0x72, 0},           {SDLK_F4, 0x73, 0},           {SDLK_F5, 0x74, 0},
    {SDLK_F6, 0x75, 0},           {SDLK_F7, 0x76, 0},           {SDLK_F8, 0x77, 0},
    {SDLK_F9, 0x78, 0},           {SDLK_F10, 0x79, 0},          {SDLK_F11, 0x7A, 0},
    {SDLK_F12, 0x7B, 0},          {SDLK_NUMLOCKCLEAR, 0x90, 0}, {SDLK_SCROLLLOCK, 0x91, 0},
    {SDLK_SEMICOLON, 0xBA, 0},    {SDLK_EQUALS, 0xBB, 0},       {SDLK_COMMA, 0xBC, 0},
    {SDLK_MINUS, 0xBD, 0},        {SDLK_PERIOD, 0xBE, 0},       {SDLK_SLASH, 0xBF, 0},
    {SDLK_BACKQUOTE, 0xC0, 0},    {SDLK_LEFTBRACKET, 0xDB, 0},  {SDLK_BACKSLASH, 0xDC, 0},
    {SDLK_RIGHTBRACKET, 0xDD, 0}, {SDLK_QUOTE, 0xDE, 0},
};

}  // namespace

TVirtualKeys VirtualKeysOf(int sdlKeycode) {
  // Lower-case letter keycodes become their capitals: 'q' gives 'Q', 0x51.
  if (sdlKeycode >= 'a' && sdlKeycode <= 'z') return {sdlKeycode - 'a' + 'A', 0};
  if (sdlKeycode >= '0' && sdlKeycode <= '9') return {sdlKeycode, 0};
  for (const TKeyRow& row : kKeyTable)
    if (row.Sdl == sdlKeycode) return {row.Code, row.Side};
  return {};
}

bool TKeyTracker::CodeHeld(int code) const {
  for (int key : held_) {
    const TVirtualKeys k = VirtualKeysOf(key);
    if (k.Code == code || k.Side == code) return true;
  }
  return false;
}

void TKeyTracker::Change(int sdlKeycode, bool down, const std::function<void(int, bool)>& report) {
  const TVirtualKeys k = VirtualKeysOf(sdlKeycode);
  // A Code of 0 means no virtual key; such keycodes are neither held nor reported.
  if (k.Code == 0) return;
  // Held states are read before the set changes so that the comparisons below see transitions.
  // With right Shift held, pressing left Shift reports only 0xA0 down, because 0x10 was already
  // held; releasing it then reports only 0xA0 up.
  const bool codeWas = CodeHeld(k.Code), sideWas = k.Side && CodeHeld(k.Side);
  if (down)
    held_.insert(sdlKeycode);
  else
    held_.erase(sdlKeycode);
  if (CodeHeld(k.Code) != codeWas) report(k.Code, !codeWas);
  if (k.Side && CodeHeld(k.Side) != sideWas) report(k.Side, !sideWas);
}

void TKeyTracker::ReleaseAll(const std::function<void(int, bool)>& report) {
  // Change erases from held_, so the keys are copied first rather than walked while the set
  // shrinks.
  const std::vector<int> keys(held_.begin(), held_.end());
  for (int key : keys) Change(key, false, report);
}

}  // namespace kelvo
