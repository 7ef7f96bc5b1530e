/*
 * Builds one code block in a zero-filled byte buffer. Each emit method records an information
 * entry at the current position, then writes a little-endian opcode word and its operand words.
 * PatchJump rewinds to rewrite a placeholder offset and returns to End. Finish hands the trimmed
 * buffer and the entries to a TCompiledInfo, after which any checked call throws std::logic_error.
 */
#include "compiler/ProgWriter.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/Errors.h"
#include "platform/ShiftJis.h"
#include "values/ScriptValue.h"
#include "vm/Function.h"
#include "vm/Rtti.h"
#include "vm/ValueEncoding.h"
#include "vm/VirtualMachine.h"
#include "platform/Texts.h"

namespace kelvo {

TProgWriter::TProgWriter(TVirtualMachine& vm) : vm_(vm), buffer_(kInitialCapacity, 0) {}

void TProgWriter::CheckUsable() const {
  if (finished_) throw std::logic_error("the code writer has already finished its block");
}

void TProgWriter::WriteBytes(const void* data, size_t size) {
  CheckUsable();
  if (size == 0) return;
  // A loop, because one doubling may not be enough: with capacity 256 and 200 bytes used, a
  // 700-byte write needs 512 and then 1024.
  while (static_cast<size_t>(capacity_ - position_) < size) {
    // Keeps capacity_ * 2 within int32_t.
    if (capacity_ > INT32_MAX / 2) throw EKelvoError("code block too large");
    // Doubling keeps appending amortised constant time; the new bytes start zeroed.
    std::vector<uint8_t> grown(static_cast<size_t>(capacity_) * 2, 0);
    // Only the bytes up to end_ are copied; the rest of the grown buffer is already zero.
    std::memcpy(grown.data(), buffer_.data(), static_cast<size_t>(end_));
    buffer_ = std::move(grown);
    capacity_ *= 2;
  }
  std::memcpy(buffer_.data() + position_, data, size);
  position_ += static_cast<int32_t>(size);
  // end_ only grows, so writing after SetPosition to an earlier offset overwrites bytes without
  // shortening the block.
  if (position_ > end_) end_ = position_;
}

void TProgWriter::WriteWord(uint32_t word) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                            static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
  WriteBytes(bytes, 4);
}

void TProgWriter::WriteOp(TOpcode op, std::initializer_list<uint32_t> operands) {
  WriteWord(static_cast<uint32_t>(op));
  for (uint32_t w : operands) WriteWord(w);
}

void TProgWriter::SetPosition(int32_t position) {
  CheckUsable();
  // position may equal end_, which is the append point.
  if (position < 0 || position > end_)
    throw std::out_of_range("code position " + std::to_string(position) + " outside the block");
  position_ = position;
}

void TProgWriter::RecordInfo(int32_t op, std::string_view text) {
  CheckUsable();
  info_.Record(op, position_, text);
}

std::unique_ptr<TCompiledInfo> TProgWriter::Finish() {
  CheckUsable();
  // Drops the unused zeroed tail beyond end_.
  buffer_.resize(static_cast<size_t>(end_));
  buffer_.shrink_to_fit();
  auto block = std::make_unique<TCompiledInfo>(std::move(buffer_), std::move(info_));
  // The moved-from vector and info list are reset to known empty states. Together with finished_,
  // this makes later writes fail in CheckUsable instead of touching an empty buffer.
  buffer_.clear();
  info_ = TSymInfoList();
  capacity_ = position_ = end_ = 0;
  finished_ = true;
  return block;
}

// ---- Emit operations ----

void TProgWriter::WritePush(const TScriptValue& cell, std::string_view text) {
  // Object references are counted and live only at run time; code never holds one.
  if (cell.Tag == vkObject || cell.Tag > vkHost) throw EKelvoError("WritePush Error");
  const TEncodedValue encoded = EncodeValue(vm_, cell);
  RecordInfo(Op_Push, text);
  WriteWord(Op_Push);
  WriteBytes(encoded.data(), encoded.size());
}

void TProgWriter::WritePushInt(int32_t n) { WritePush(IntValue(n), {}); }
void TProgWriter::WritePushFloat(float x) { WritePush(FloatValue(x), {}); }

void TProgWriter::WritePushString(std::string_view text) {
  // The operand n counts the text together with its zero bytes.
  const uint32_t n = PushStringTextBytes(text.size());
  WriteOp(Op_PushString, {n});
  WriteBytes(text.data(), text.size());
  static constexpr uint8_t kZeros[4] = {0, 0, 0, 0};
  WriteBytes(kZeros, n - text.size());  // the terminating zero and the padding: 1 to 4 bytes
}

void TProgWriter::WriteMemberPtr(int32_t slot, std::string_view name) {
  RecordInfo(Op_SMemberValPtr, name);
  WriteOp(Op_SMemberValPtr, {static_cast<uint32_t>(slot)});
}

void TProgWriter::WriteDMemberPtr(std::string_view name) {
  const int32_t symbol = vm_.Symbols().SymbolOf(name);
  RecordInfo(Op_DMemberValPtr, name);
  // Three words: the opcode, the symbol number, and a second operand written as 0.
  WriteOp(Op_DMemberValPtr, {static_cast<uint32_t>(symbol), 0});
}

void TProgWriter::WriteDCall(std::string_view name, int32_t count) {
  const int32_t symbol = vm_.Symbols().SymbolOf(name);
  RecordInfo(Op_DCall, name);
  // Four words: the opcode, the argument count, the symbol number, and a last operand written as
  // 0.
  WriteOp(Op_DCall, {static_cast<uint32_t>(count), static_cast<uint32_t>(symbol), 0});
}

void TProgWriter::WriteSCall(int32_t index, int32_t count, std::string_view name) {
  RecordInfo(Op_SCall, name);
  WriteOp(Op_SCall, {static_cast<uint32_t>(count), static_cast<uint32_t>(index)});
}

void TProgWriter::WriteSuperCall(const TFunction& function, int32_t count, std::string_view name) {
  RecordInfo(Op_SuperCall, name);
  // The callee is named by its host handle, not by a method index, so the parent's method is bound
  // now.
  WriteOp(Op_SuperCall, {static_cast<uint32_t>(count), function.HostHandle()});
}

void TProgWriter::WriteNativeCall(const TFunction& function, int32_t count, std::string_view name) {
  RecordInfo(Op_NativeCall, name);
  WriteOp(Op_NativeCall, {static_cast<uint32_t>(count), function.HostHandle()});
}

void TProgWriter::WriteConstruct(const TRTTI& cls, int32_t count) {
  RecordInfo(Op_Constructor, cls.FullName);
  WriteOp(Op_Constructor, {static_cast<uint32_t>(count), cls.HostHandle()});
}

void TProgWriter::WriteIs(const TRTTI& cls) {
  RecordInfo(Op_Is, cls.FullName);
  WriteOp(Op_Is, {cls.HostHandle()});
}

void TProgWriter::WritePoint(const TRTTI& cls, int32_t position) {
  CheckUsable();
  // Adds only a position entry at the current offset, so it attaches to whatever instruction is
  // written next.
  info_.RecordPosition(position_, cls.FullName, position);
}

TOpcode TProgWriter::OperatorOpcode(std::string_view text) {
  // The first character decides; "+", "-" and "=" tell their two cases by the whole text,
  // "<" and ">" by the length.
  switch (text.empty() ? '\0' : text[0]) {
    case '=':
      return text == "=" ? Op_Subst : Op_EQ;
    case '+':
      return text == "+" ? Op_Add : Op_AddSubst;
    case '-':
      return text == "-" ? Op_Sub : Op_SubSubst;
    case '*':
      return Op_Mul;
    case '/':
      return Op_Div;
    case '%':
      return Op_Mod;
    case '!':
      return Op_NEQ;
    case '<':
      return text.size() == 1 ? Op_LT : Op_LTE;
    case '>':
      return text.size() == 1 ? Op_GT : Op_GTE;
    case '&':
      return Op_And;
    case '|':
      return Op_Or;
    default:
      break;
  }
  throw EKelvoError(Say(TText::OperatorNotUsable, text));
}

void TProgWriter::WriteOperator(std::string_view text) { WriteOp(OperatorOpcode(text)); }

void TProgWriter::PatchJump(int32_t at, int32_t target) {
  CheckUsable();
  // A jump is an opcode word plus one offset word, so at + 8 must lie within end_. The 64-bit sum
  // avoids overflow near INT32_MAX, and when this fails no word is read.
  const bool fits = at >= 0 && static_cast<int64_t>(at) + 8 <= end_;
  const uint32_t op = fits ? ReadCodeWord(buffer_.data(), static_cast<size_t>(at)) : 0xFFFFFFFFu;
  if (op != Op_Jump && op != Op_JumpZero && op != Op_Jump_And && op != Op_Jump_Or &&
      op != Op_DoForIn)
    throw std::logic_error("no jump instruction at code position " + std::to_string(at));
  SetPosition(at);
  // The offset is relative to the jump's own start: a jump at 40 landing on 100 gets 60. The same
  // opcode is rewritten, so the length stays 8.
  WriteOp(static_cast<TOpcode>(op), {static_cast<uint32_t>(target - at)});
  // end_ is untouched by the patch, so this returns to the append point.
  SeekToEnd();
}

}  // namespace kelvo
