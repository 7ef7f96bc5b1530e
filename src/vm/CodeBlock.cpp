/*
 * Holds a block's bytes and retires its execution form.
 */
#include "vm/CodeBlock.h"

#include "vm/ExecForm.h"

namespace kelvo {

TCodeBlock::TCodeBlock(std::vector<uint8_t> bytes) : Code(std::move(bytes)) {}

TCodeBlock::~TCodeBlock() = default;

void TCodeBlock::RetireExec() const {
  if (!Exec) return;
  // The newly retired form owns the older ones, so all of them stay alive as long as the block.
  Exec->Replaced = std::move(retired_);
  retired_ = std::move(Exec);
}

}  // namespace kelvo
