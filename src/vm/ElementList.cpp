#include "vm/ElementList.h"

#include <memory>

#include "values/ScriptError.h"

namespace kelvo {

TElementList::~TElementList() {
  try {
    Clear();
  } catch (const std::exception&) {
    // A count that fell below zero has been reported where it was raised before; the cells
    // are gone either way.
  }
}

void TElementList::ThrowIndex(int64_t index) { throw EListIndexError(index); }

void TElementList::Insert(int64_t index, const TScriptValue& v) {
  if (index < 0 || static_cast<uint64_t>(index) > cells_.size()) throw EListIndexError(index);
  cells_.insert(cells_.begin() + index, v);
  AddRef(v);
  ++liveCells_;
}

void TElementList::Delete(int64_t index) {
  const TScriptValue old = At(index);
  cells_.erase(cells_.begin() + index);
  --liveCells_;
  Release(old);
}

void TElementList::Clear() {
  std::vector<TScriptValue> cells;
  cells.swap(cells_);
  // Every cell is released; the first release that failed is raised afterwards.
  std::exception_ptr failure;
  for (const TScriptValue& old : cells) {
    --liveCells_;
    try {
      Release(old);
    } catch (...) {
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

bool TElementList::ReleaseWhileSound() {
  size_t released = 0;
  for (const TScriptValue& cell : cells_) {
    if (cell.Tag == vkObject && (!cell.Object || cell.Object->RefCount == 0)) break;
    --liveCells_;
    Release(cell);
    ++released;
  }
  if (released == cells_.size()) {
    cells_.clear();
    return true;
  }
  cells_.erase(cells_.begin(), cells_.begin() + static_cast<std::ptrdiff_t>(released));
  return false;
}

TElementList* TElementLists::Take(THostRegistry& hosts, int64_t& liveCells) {
  if (TElementList* list = kept_.Newest(); list && &list->liveCells_ == &liveCells) {
    list->HeldMark = 0;  // as a new list's
    return kept_.Readmit();
  }
  return hosts.Adopt(std::make_unique<TElementList>(hosts, liveCells));
}

void TElementLists::Keep(TElementList* list) {
  if (list->cells_.empty() && list->cells_.capacity() <= kLargestKept)
    kept_.Keep(list);
  else
    delete list;
}

}  // namespace kelvo
