#include "vm/CodeCheck.h"

#include <vector>

#include "code/Instructions.h"
#include "values/ScriptError.h"
#include "vm/ExecForm.h"

namespace kelvo {

namespace {

bool IsJump(int32_t op) {
  return op == Op_Jump || op == Op_JumpZero || op == Op_Jump_And || op == Op_Jump_Or ||
         op == Op_DoForIn;
}

bool Sound(const std::vector<uint8_t>& code) {
  const size_t size = code.size();
  if (size == 0) return false;
  // Instructions are whole words long, so they start on words: one mark per word (a byte,
  // not a bit: each is set and read once).
  std::vector<uint8_t> starts(size / 4 + 1, 0);
  struct Jump {
    size_t from;
    int64_t target;
  };
  std::vector<Jump> jumps;
  size_t at = 0;
  int32_t last = -1;
  // Every instruction of the block is decoded, up to its last byte: an invalid opcode
  // anywhere makes the whole block malformed, whether or not running would reach it.
  while (at < size) {
    const uint32_t length = InstructionLength(code.data(), size, at);
    if (length == 0) return false;  // an invalid opcode, or an instruction cut off
    const int32_t op = static_cast<int32_t>(ReadCodeWord(code.data(), at));
    starts[at / 4] = 1;
    if (IsJump(op)) {
      const int32_t offset = static_cast<int32_t>(ReadCodeWord(code.data(), at + 4));
      jumps.push_back({at, static_cast<int64_t>(at) + offset});
    }
    last = op;
    at += length;
  }
  if (last != Op_Halt && last != Op_Ret && last != Op_Jump) return false;
  for (const Jump& j : jumps)
    if (j.target < 0 || j.target >= static_cast<int64_t>(size) || j.target % 4 != 0 ||
        !starts[j.target / 4])
      return false;
  return true;
}

}  // namespace

bool CodeIsSound(const TCodeBlock& block) {
  using TCheckState = TCodeBlock::TCheckState;
  if (block.CheckState == TCheckState::Unchecked) {
    RetireExecForm(block);  // the code may have changed since the form was built
    block.CheckState = Sound(block.Code) ? TCheckState::Sound : TCheckState::Malformed;
  }
  return block.CheckState == TCheckState::Sound;
}

void CheckCode(const TCodeBlock& block) {
  if (!CodeIsSound(block)) ThrowMalformedCode();
}

}  // namespace kelvo
