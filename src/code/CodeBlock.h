#pragma once
// A compiled code block: the byte array of 32-bit little-endian instruction words that a
// bytecode function or a class's main code runs. The compiled-code information (relink
// entries, positions) builds on it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelvo {

// The machine's execution form of a block. This layer only holds it: the type and its
// deleter belong to the virtual machine (vm/ExecForm.h).
struct TExecForm;
struct TExecFormDeleter {
  void operator()(TExecForm* form) const;
};
using TExecFormPtr = std::unique_ptr<TExecForm, TExecFormDeleter>;

class TCodeBlock {
 public:
  TCodeBlock() = default;
  explicit TCodeBlock(std::vector<uint8_t> bytes);
  virtual ~TCodeBlock();

  int32_t CodeSize() const { return static_cast<int32_t>(Code.size()); }
  // The source position text of a code offset for run-time error traces; "none" when the
  // block knows no positions.
  virtual std::string PositionAt(int32_t offset) const { return "none"; }

  std::vector<uint8_t> Code;
  // Set by the machine once it has checked that the block is safe to run (every instruction
  // complete, every jump landing on an instruction, no way to run past the end). Whoever
  // changes Code after the block has run sets it back to Unchecked.
  enum class TCheckState : int8_t { Unchecked, Sound, Malformed };
  mutable TCheckState CheckState = TCheckState::Unchecked;

  // Most of the block runs at most once each time it is entered (a long chain of choices of
  // which every run takes one path, as the page initialiser's functions are): the machine
  // then runs its instructions from their code words instead of translating the whole block
  // into fused forms first, which would cost more than it saves.
  bool RunsOnce = false;

  // The interpreter's execution form of the block, built when a sound block first runs. A
  // new check of the block (after a change) retires it (RetireExecForm in vm/ExecForm.h): a
  // retired form is kept, unused, until the block dies, since a running instruction loop may
  // still hold it.
  mutable TExecFormPtr Exec;
  mutable TExecFormPtr RetiredExec;
};

}  // namespace kelvo
