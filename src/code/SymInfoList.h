#pragma once
// The information entries of one compiled code block: which instructions refer to which
// names (so the block can be relinked after it is loaded into another run, and listed in the
// debugger), and which code offsets begin which source positions.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/TextKeys.h"

namespace kelvo {

class TByteReader;
class TByteWriter;

// All instructions of one opcode that refer to one name (or to no name: the empty text).
struct TCInfoElem {
  std::vector<int32_t> Addresses;  // code offsets, each the first byte of an instruction
  int32_t Op = 0;
  std::string Text;
};

// A source position, "ClassFullName,offset", and the code offset where it begins. A block
// records one for every statement, so the class name is kept once in the list (Name is its
// number there) and the source offset as a number (-1 when the text has none).
struct TPositionEntry {
  int32_t Offset = 0;
  int32_t Name = 0;
  int32_t Source = -1;
};

class TSymInfoList {
 public:
  // Op_Point entries go to the positions; every other entry joins the entry with the same
  // opcode and exactly the same text (letter case counts), or starts a new one.
  void Record(int32_t op, int32_t offset, std::string_view text);
  // Records the source position "name,source" at a code offset (Record keeps the text of an
  // Op_Point entry whole, as a name without a source).
  void RecordPosition(int32_t offset, std::string_view name, int32_t source);
  // Room for that many more positions.
  void ReservePositions(size_t more) { positions_.reserve(positions_.size() + more); }

  const std::vector<TCInfoElem>& Elems() const { return elems_; }
  const std::vector<TPositionEntry>& Positions() const { return positions_; }

  // The text of a position entry: "name,source", or the name alone when it has no source.
  std::string PositionText(const TPositionEntry& entry) const;
  // The text of the last position entry whose offset is strictly below `offset`, or "none".
  std::string PositionOf(int32_t offset) const;

  // One line per address of every entry, in entry order:
  // "op=Op_DMemberValPtr ,addr=8 ,info=x". Positions are not listed.
  void Dump(std::vector<std::string>& lines) const;

  // The entries in the block format of class files (positions are stored apart, at the end
  // of the file: vm/ClassFile.h). Load replaces the entries and leaves the positions empty;
  // EReadError when the data is short.
  void Save(TByteWriter& out) const;
  void Load(TByteReader& in);

 private:
  using TTextIndex = TTextKeyMap<int32_t>;

  void RebuildIndex();

  std::vector<TCInfoElem> elems_;
  std::vector<TPositionEntry> positions_;
  std::vector<std::string> positionNames_;  // the names of the positions
  // For each opcode, the entry of each text, so that a block with many names is recorded in
  // linear time; it covers the first indexed_ entries (all of them, or none after a load).
  std::unordered_map<int32_t, TTextIndex> index_;
  size_t indexed_ = 0;
};

}  // namespace kelvo
