#pragma once
// The element list of an array (classes.lang.Array keeps it in its member "_x"): element
// cells in index order, each holding a counted copy of its value. The cells lie side by side
// in one block (no allocation per element); a cell reference from At stays valid only until
// the list changes, and no release can change it (a release never frees). Scripts see the
// list as a vkHost reference; the number of element cells alive is kept in a counter the
// owner gives (the frame loop shows it as list=).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "values/ScriptValue.h"
#include "vm/HostObject.h"
#include "vm/KeptHosts.h"

namespace kelvo {

class TElementList : public THostObject {
 public:
  static constexpr THostKind kHostKind = THostKind::ElementList;

  TElementList(THostRegistry& registry, int64_t& liveCells)
      : THostObject(registry, kHostKind), liveCells_(liveCells) {}
  // Releases and frees every element cell in index order.
  ~TElementList() override;
  std::string HostClassName() const override { return "TList"; }

  size_t Count() const { return cells_.size(); }
  // The element cell at the index; the host's list index error outside the list.
  TScriptValue& At(int64_t index) {
    if (index < 0 || static_cast<uint64_t>(index) >= cells_.size()) [[unlikely]]
      ThrowIndex(index);
    return cells_[static_cast<size_t>(index)];
  }
  // A new element cell holding a counted copy of v, inserted at the index (0 … Count()).
  void Insert(int64_t index, const TScriptValue& v);
  void Add(const TScriptValue& v) {
    // Small lists start with room for a few elements rather than growing one by one.
    if (cells_.size() == cells_.capacity())
      cells_.reserve(cells_.size() < 4 ? 4 : 2 * cells_.size());
    cells_.push_back(v);
    AddRef(v);
    ++liveCells_;
  }
  // Takes the element out, releases it and frees its cell.
  void Delete(int64_t index);
  void Clear();
  // Releases the elements from the first while a release cannot fail, and takes them out;
  // stops before an element whose release would raise (an empty object reference, a count
  // already at 0), which stays first in the list with those after it. True when the list was
  // emptied. Clear then releases the rest as it would have, in the same order.
  bool ReleaseWhileSound();
  void ForEachHeldValue(const std::function<void(const TScriptValue&)>& visit) const override {
    for (const TScriptValue& cell : cells_) visit(cell);
  }

 private:
  friend class TElementLists;
  [[noreturn]] static void ThrowIndex(int64_t index);

  std::vector<TScriptValue> cells_;
  int64_t& liveCells_;
};

// Empty element lists of dropped arrays, kept with their cells' room for the next array, so
// that an array made and dropped costs no allocation in the common case.
class TElementLists {
 public:
  static constexpr size_t kKept = 64;
  static constexpr size_t kLargestKept = 1024;  // element cells of room
  // An empty list registered under a new handle and owned by the registry.
  TElementList* Take(THostRegistry& hosts, int64_t& liveCells);
  // Keeps the list, empty and withdrawn from the registry (its own from now on), or destroys
  // it.
  void Keep(TElementList* list);
  // Destroys the kept lists (before the registry goes).
  void Clear() { kept_.Clear(); }

 private:
  TKeptHosts<TElementList, kKept> kept_;
};

}  // namespace kelvo
