#pragma once
// Small operations on the cells of a process stack that the call paths share.
#include "values/ScriptValue.h"

namespace kelvo {

// Releases and clears the cells [from, to).
inline void ReleaseCells(TScriptValue* from, TScriptValue* to) {
  for (TScriptValue* cell = from; cell < to; ++cell) {
    TScriptValue old = *cell;
    ClearCell(*cell);
    Release(old);
  }
}
// Releases and clears a cell that holds an object; any other cell needs no release, and is
// left as it is.
inline void DropObjectCell(TScriptValue& cell) {
  if (cell.Tag != vkObject) return;
  const TScriptValue old = cell;
  ClearCell(cell);
  Release(old);
}
// ReleaseCells, never inlined: the instruction loop calls this one, since inside its one
// large function the loop would cost registers in every handler.
[[gnu::noinline]] inline void DropCells(TScriptValue* from, TScriptValue* to) {
  ReleaseCells(from, to);
}

// A value whose count a fast path may take and give back: anything but an object reference,
// or a reference to a live record that cells hold (count above 0). Releasing such a value
// once can neither raise nor leave a count below 0.
inline bool Countable(const TScriptValue& v) {
  return v.Tag != vkObject || (v.Object && v.Object->RefCount > 0);
}

}  // namespace kelvo
