/*
 * Turns chords into the text menus show, and keeps the key table's bindings in one deque that is
 * searched front to back, so the first binding of a chord or a name wins.
 */
#include "app/KeyTable.h"

namespace kelvo {

namespace {

// F-key codes 0x70 to 0x87 are named by their offset: 0x79 gives 0x79 - 0x6F = 10, "F10". Letters
// and digits are their own character; a key without a name shows as "#" and its decimal code, so
// 0xBA is "#186".
std::string KeyName(int key) {
  if (key >= 0x70 && key <= 0x87) return "F" + std::to_string(key - 0x6F);
  if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return std::string(1, char(key));
  switch (key) {
    case 0x0D:
      return "Enter";
    case 0x1B:
      return "Esc";
    case 0x2E:
      return "Del";
    case 0x2D:
      return "Ins";
    case 0x20:
      return "Space";
    default:
      return "#" + std::to_string(key);
  }
}

}  // namespace

// Modifiers always come in the order Ctrl, Shift, Alt, whatever order they were pressed in.
std::string ChordText(const TKeyChord& chord) {
  std::string text;
  if (chord.Ctrl) text += "Ctrl+";
  if (chord.Shift) text += "Shift+";
  if (chord.Alt) text += "Alt+";
  return text + KeyName(chord.Key);
}

// A chord already bound returns its existing binding unchanged: the new name and action are
// dropped, and a caller setting fields such as KeepFromGame on the result changes that first
// binding.
TKeyBinding& TKeyTable::Bind(TKeyChord chord, std::string name, std::function<void()> action) {
  for (TKeyBinding& b : bindings_)
    if (b.Chord == chord) return b;
  bindings_.push_back({chord, std::move(name), std::move(action)});
  return bindings_.back();
}

// Detached bindings are skipped even when their chord matches.
const TKeyBinding* TKeyTable::Find(const TKeyChord& chord) const {
  for (const TKeyBinding& b : bindings_)
    if (b.Attached && b.Chord == chord) return &b;
  return nullptr;
}

// Matches the name exactly and ignores Attached, so detached bindings are still found by name.
TKeyBinding* TKeyTable::Named(std::string_view name) {
  for (TKeyBinding& b : bindings_)
    if (b.Name == name) return &b;
  return nullptr;
}

}  // namespace kelvo
