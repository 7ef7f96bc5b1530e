/*
 * Draws the registered windows in the order they were added, so later ones land above. Keys go in
 * reverse order, so the topmost open window is asked first, and an open modal window shuts out
 * every window that is not modal.
 */
#include "app/ToolWindows.h"

namespace kelvo {

void TToolWindows::Draw(TUi& ui) {
  for (TToolWindow* w : windows_)
    if (w->IsOpen()) w->Draw(ui);
}

bool TToolWindows::AnyOpen() const {
  for (const TToolWindow* w : windows_)
    if (w->IsOpen()) return true;
  return false;
}

bool TToolWindows::AnyModalOpen() const {
  for (const TToolWindow* w : windows_)
    if (w->IsOpen() && w->IsModal()) return true;
  return false;
}

bool TToolWindows::KeyTyped(int virtualKey) {
  const bool modal = AnyModalOpen();
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
    TToolWindow& w = **it;
    if (!w.IsOpen() || (modal && !w.IsModal())) continue;
    if (w.KeyTyped(virtualKey)) return true;
    if (modal) return false;  // the modal window on top has the keys to itself
  }
  return false;
}

}  // namespace kelvo
