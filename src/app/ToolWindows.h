#pragma once
// The player's own windows over the main window (the input box, About, the page file dialog,
// the loader's splash, message boxes; the debugger, the analyzer's result and the console
// join them), kept in one list that draws them and hands them the keys.
//
// A window is a display-free class that keeps what the window shows and does (tested without
// a display), with one Draw method: its thin ImGui view, written in a file of its own
// (XView.cpp). To add one: write the class, give it a Draw, and Add it to the main window's
// list (TMainWindow's constructor), before the windows that must stay above it.
#include <vector>

namespace kelvo {

class TUi;

class TToolWindow {
 public:
  virtual ~TToolWindow() = default;
  virtual bool IsOpen() const = 0;
  // A modal window takes the mouse and the keys from the game and the main window while it
  // is open; whoever opened it may wait for it (TMainWindow::RunModal).
  virtual bool IsModal() const { return false; }
  // A key pressed while the window is the one on top that takes keys (modal windows first,
  // then the others in reverse order); answers whether it used the key.
  virtual bool KeyTyped(int virtualKey) { return false; }
  // Draws the window with ImGui; called in every frame while it is open.
  virtual void Draw(TUi& ui) = 0;
};

class TToolWindows {
 public:
  // Later windows are drawn later, and so above earlier ones that stay on top.
  void Add(TToolWindow& window) { windows_.push_back(&window); }
  void Draw(TUi& ui);
  bool AnyOpen() const;
  bool AnyModalOpen() const;
  // Hands a key to the topmost open window that uses it: a modal one when one is open.
  bool KeyTyped(int virtualKey);

 private:
  std::vector<TToolWindow*> windows_;
};

}  // namespace kelvo
