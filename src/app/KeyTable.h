#pragma once
// The main window's keys: each chord (a virtual key with Ctrl, Shift and Alt) bound to a named
// command. The table holds the keys of the menus and the player's own keys, also those whose
// commands other windows will give them; a key that does nothing yet is bound to a named
// entry without an action, so that it is found, shown and taken from one place.
#include <deque>
#include <functional>
#include <string>
#include <string_view>

namespace kelvo {

struct TKeyChord {
  int Key = 0;  // Windows virtual-key code
  bool Ctrl = false;
  bool Shift = false;
  bool Alt = false;
  bool operator==(const TKeyChord&) const = default;
};

// The chord as a menu shows it: "F1", "Ctrl+F10", "Shift+F12", "Alt+Enter", "Del", "Ctrl+C".
std::string ChordText(const TKeyChord& chord);

struct TKeyBinding {
  TKeyChord Chord;
  std::string Name;              // the command's name, as the key table documents it
  std::function<void()> Action;  // empty: the key is taken and does nothing
  // Detached keys are not found (the object menu's keys while the main window is inactive).
  bool Attached = true;
  // The key's press and release do not reach the key state games read (keys of the player
  // itself, such as Alt+Enter).
  bool KeepFromGame = false;
};

class TKeyTable {
 public:
  // Adds a binding; a chord bound twice keeps its first binding.
  TKeyBinding& Bind(TKeyChord chord, std::string name, std::function<void()> action = {});
  // The attached binding of the chord, or nullptr.
  const TKeyBinding* Find(const TKeyChord& chord) const;
  // The binding of that name, or nullptr.
  TKeyBinding* Named(std::string_view name);
  const std::deque<TKeyBinding>& Bindings() const { return bindings_; }
  std::deque<TKeyBinding>& Bindings() { return bindings_; }

 private:
  std::deque<TKeyBinding> bindings_;  // a deque: references stay valid as it grows
};

}  // namespace kelvo
