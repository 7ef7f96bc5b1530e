/*
 * Turns a code block into the debugger's listing lines. ListCode walks the block one instruction
 * at a time, taking each one's length, listing name and operand form from the shared instruction
 * table. It builds each "address:name operands" line in one reused buffer and hands it to a
 * callback; the vector overload only collects those lines.
 */
#include "code/CodeListing.h"

#include <charconv>

#include "code/Instructions.h"
#include "values/ScriptError.h"

namespace kelvo {
namespace {

void AppendDecimal(std::string& line, uint32_t word) {
  char digits[16];
  // Words are shown signed, so an offset word 0xFFFFFFF8 lists as -8; the longest int32 text is 11
  // characters, which fits the 16.
  const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<int32_t>(word)).ptr;
  line.append(digits, end);
}

// Appends the operands of the instruction at `at` as the listing shows them.
void AppendOperands(std::string& line, const uint8_t* code, size_t at, uint32_t length,
                    TListingForm form, const TListingNames& names) {
  // Word i of the instruction, counting the opcode word as 0.
  auto word = [&](int i) { return ReadCodeWord(code, at + 4 * static_cast<size_t>(i)); };
  switch (form) {
    case TListingForm::kNone:
      return;
    case TListingForm::kCell:
      line += ' ';
      // The cell's tag is the first byte of word 1 and its payload is word 2, as in a Push's 12
      // bytes.
      line += names.CellText(code[at + 4], word(2));
      return;
    case TListingForm::kString: {
      const char* text = reinterpret_cast<const char*>(code + at + 8);
      // The scan stops at the padding's zero or at the instruction's end, so text with no
      // terminator is never read past its n bytes.
      size_t n = length - 8, len = 0;
      while (len < n && text[len] != '\0') ++len;
      line += ' ';
      line.append(text, len);
      return;
    }
    case TListingForm::kIndex1:
      line += ' ';
      AppendDecimal(line, word(1));
      return;
    case TListingForm::kIndex2:
      line += ' ';
      AppendDecimal(line, word(2));
      return;
    case TListingForm::kSymbolName1:
      line += ' ';
      line += names.SymbolName(word(1));
      return;
    case TListingForm::kCountSymbol:
    case TListingForm::kCountIndex:
    case TListingForm::kCountFunction:
    case TListingForm::kCountClass:
      line += ' ';
      AppendDecimal(line, word(1));
      line += ',';
      if (form == TListingForm::kCountSymbol)
        line += names.SymbolName(word(2));
      else if (form == TListingForm::kCountIndex)
        AppendDecimal(line, word(2));
      else if (form == TListingForm::kCountFunction)
        line += names.FunctionName(word(2));
      else
        line += names.ClassIdentity(word(2));
      return;
    case TListingForm::kClass1:
      line += ' ';
      line += names.ClassIdentity(word(1));
      return;
    case TListingForm::kOffset1:
      // There is no space here: a Jump with offset -8 lists as "Jump-8".
      AppendDecimal(line, word(1));
      return;
    case TListingForm::kPoint:
      line += ' ';
      line += names.ClassName(word(1));
      line += '/';
      AppendDecimal(line, word(2));
      return;
  }
}

}  // namespace

void ListCode(const uint8_t* code, size_t size, const TListingNames& names,
              std::vector<std::string>& lines) {
  ListCode(code, size, names, [&](const std::string& line) { lines.push_back(line); });
}

void ListCode(const uint8_t* code, size_t size, const TListingNames& names,
              const std::function<void(const std::string&)>& lineOut) {
  size_t at = 0;
  std::string line;  // one buffer for every line
  while (at < size) {
    uint32_t length = InstructionLength(code, size, at);
    // InstructionLength gives 0 for a bad opcode or an overrun; the lines already handed out stay
    // delivered.
    if (length == 0) ThrowMalformedCode();
    int32_t op = static_cast<int32_t>(ReadCodeWord(code, at));
    // Halt is tested only after its length has been checked, and it ends the listing without a
    // line of its own.
    if (op == Op_Halt) return;
    const TInstructionInfo& info = kInstructions[op];
    // "0000000C:" and the instruction.
    const auto address = static_cast<uint32_t>(at);
    // Nine ':' characters, then the first eight become hex digits, most significant first: offset
    // 12 gives "0000000C:".
    line.assign(9, ':');
    for (int digit = 0; digit < 8; ++digit)
      line[static_cast<size_t>(digit)] = "0123456789ABCDEF"[(address >> (28 - 4 * digit)) & 0xF];
    line += info.listingName;
    AppendOperands(line, code, at, length, info.form, names);
    lineOut(line);
    at += length;
  }
}

}  // namespace kelvo
