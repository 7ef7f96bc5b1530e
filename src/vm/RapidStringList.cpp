/*
 * Keeps an ordered list of names, each stored as a symbol from the symbol table. Once the list
 * reaches kIndexedFrom entries, lastSlot_ maps each symbol to the last slot that holds it.
 * Appending keeps that index up to date, and deleting rebuilds it whole. When an allocator is
 * given, every entry is counted as held and given back on deletion and on clearing.
 */
#include "vm/RapidStringList.h"

#include "values/CountingAllocator.h"
#include "values/ScriptError.h"
#include "vm/SymbolTable.h"

namespace kelvo {

TRapidStringList::TRapidStringList(TSymbolTable& symbols, TCountingAllocator* allocator)
    : symbols_(symbols), allocator_(allocator) {}

TRapidStringList::~TRapidStringList() { Clear(); }

int32_t TRapidStringList::Append(std::string_view name) {
  const int32_t symbol = symbols_.SymbolOf(name);
  entries_.push_back(Entry{symbol, 0});
  if (allocator_) allocator_->NoteHeld(1);
  const int32_t slot = Count() - 1;
  // Reaching the threshold builds the whole index. Past it, only the new entry has to be recorded.
  if (Count() == kIndexedFrom)
    RebuildIndex();
  else if (Count() > kIndexedFrom)
    lastSlot_[symbol] = slot;  // the new entry is the last one holding its symbol
  return slot;
}

void TRapidStringList::RebuildIndex() {
  lastSlot_.clear();
  // Below the threshold the index stays empty, so a deletion that drops the count under it
  // discards the index.
  if (Count() < kIndexedFrom) return;
  for (int32_t slot = 0; slot < Count(); ++slot) lastSlot_[entries_[slot].symbol] = slot;
}

int32_t TRapidStringList::SymbolAt(int32_t slot) const {
  if (slot < 0 || slot >= Count()) throw EListIndexError(slot);
  return entries_[slot].symbol;
}

const std::string& TRapidStringList::NameAt(int32_t slot) const {
  static const std::string kNone;
  // Unlike SymbolAt, a bad slot yields a static empty string instead of raising.
  if (slot < 0 || slot >= Count()) return kNone;
  return symbols_.SymbolText(entries_[slot].symbol);
}

void TRapidStringList::Delete(int32_t slot) {
  if (slot < 0 || slot >= Count()) throw EListIndexError(slot);
  entries_.erase(entries_.begin() + slot);
  if (allocator_) allocator_->NoteHeld(-1);
  // The erase moves every later entry down by one slot, so the index has to be rebuilt.
  RebuildIndex();
}

void TRapidStringList::Clear() {
  // The count is read before the entries are cleared.
  if (allocator_) allocator_->NoteHeld(-Count());
  entries_.clear();
  lastSlot_.clear();
}

}  // namespace kelvo
