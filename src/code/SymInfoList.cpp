/*
 * Keeps one code block's entries, which join instructions that share an opcode and text under one
 * entry with all their addresses, and its source positions, which share a list of names. Record
 * finds an existing entry through a per-opcode text index. The index is rebuilt only when it no
 * longer covers every entry, as happens after Load. Save and Load carry only the entries; Load
 * clears the positions and the index.
 */
#include "code/SymInfoList.h"

#include "code/Instructions.h"
#include "platform/ByteStream.h"

namespace kelvo {

// After a Load, indexed_ is 0 while elems_ holds, say, 3 entries, so the first Record rebuilds the
// index over those 3 before looking up its text.
void TSymInfoList::Record(int32_t op, int32_t offset, std::string_view text) {
  if (op == Op_Point) {
    RecordPosition(offset, text, -1);  // kept as the text it is
    return;
  }
  if (indexed_ != elems_.size()) RebuildIndex();
  TTextIndex& texts = index_[op];
  // Two records of the same opcode and text at offsets 4 and 12 give one entry whose Addresses are
  // {4, 12}.
  if (auto found = texts.find(text); found != texts.end()) {
    elems_[static_cast<size_t>(found->second)].Addresses.push_back(offset);
    return;
  }
  texts.emplace(std::string(text), static_cast<int32_t>(elems_.size()));
  elems_.push_back({{offset}, op, std::string(text)});
  // Kept equal to the entry count, so the next Record skips the rebuild.
  indexed_ = elems_.size();
}

void TSymInfoList::RebuildIndex() {
  index_.clear();
  // The first entry of an opcode and text is the one Record extends.
  for (size_t i = 0; i < elems_.size(); ++i)
    index_[elems_[i].Op].try_emplace(elems_[i].Text, static_cast<int32_t>(i));
  indexed_ = elems_.size();
}

void TSymInfoList::RecordPosition(int32_t offset, std::string_view name, int32_t source) {
  // Only a name equal to the last one stored is shared: recording "A", "B", "A" stores three
  // names. The entry's Name is the index of the last stored name.
  if (positionNames_.empty() || positionNames_.back() != name) positionNames_.emplace_back(name);
  positions_.push_back({offset, static_cast<int32_t>(positionNames_.size()) - 1, source});
}

std::string TSymInfoList::PositionText(const TPositionEntry& entry) const {
  const std::string& name = positionNames_.at(static_cast<size_t>(entry.Name));
  // Name "Foo" with source 12 gives "Foo,12"; source -1 gives "Foo".
  return entry.Source >= 0 ? name + "," + std::to_string(entry.Source) : name;
}

std::string TSymInfoList::PositionOf(int32_t offset) const {
  // Scans from the newest position back, so a later entry wins over an earlier one. An entry at
  // offset 8 is not chosen for offset 8, because the test is strict.
  for (auto it = positions_.rbegin(); it != positions_.rend(); ++it)
    if (it->Offset < offset) return PositionText(*it);
  return "none";
}

void TSymInfoList::Dump(std::vector<std::string>& lines) const {
  for (const TCInfoElem& elem : elems_) {
    const std::string head = "op=" + std::string(OpcodeName(elem.Op)) + " ,addr=";
    for (int32_t address : elem.Addresses)
      lines.push_back(head + std::to_string(address) + " ,info=" + elem.Text);
  }
}

void TSymInfoList::Save(TByteWriter& out) const {
  out.WriteInt(static_cast<int32_t>(elems_.size()));
  for (const TCInfoElem& elem : elems_) {
    out.WriteInt(elem.Op);
    out.WriteString(elem.Text);
    out.WriteInt(static_cast<int32_t>(elem.Addresses.size()));
    for (int32_t address : elem.Addresses) out.WriteInt(address);
  }
}

void TSymInfoList::Load(TByteReader& in) {
  // Entries are read into a local vector, so a read that throws part way leaves elems_ as it was.
  std::vector<TCInfoElem> elems;
  // An entry takes at least its opcode, a one-byte text with its length, and its count.
  const int32_t count = in.ReadCount(4 + 5 + 4);
  elems.reserve(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    TCInfoElem elem;
    elem.Op = in.ReadInt();
    elem.Text = in.ReadString();
    const int32_t addresses = in.ReadCount(4);
    elem.Addresses.reserve(static_cast<size_t>(addresses));
    for (int32_t a = 0; a < addresses; ++a) elem.Addresses.push_back(in.ReadInt());
    elems.push_back(std::move(elem));
  }
  // The list is replaced only after every entry has been read.
  elems_ = std::move(elems);
  positions_.clear();
  positionNames_.clear();
  // The index is made when an entry is next recorded: a loaded block that only runs never
  // needs it.
  index_.clear();
  indexed_ = 0;
}

}  // namespace kelvo
