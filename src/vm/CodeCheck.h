#pragma once
// The check a code block passes before the machine runs it, so that no block, however it was
// made (compiler, class file, hand assembly), makes the interpreter read outside it: every
// instruction lies complete inside the block, every jump lands on the first byte of an
// instruction, every opcode is one of the instruction set, and the last instruction is
// Op_Halt, Op_Ret or Op_Jump, so running cannot go past the end. A block holding an invalid
// opcode anywhere is malformed: a process could neither execute it nor move past it.
#include "code/CodeBlock.h"

namespace kelvo {

// Whether the block is sound. The verdict is kept in the block until its code changes.
bool CodeIsSound(const TCodeBlock& block);
// Raises "異常な命令が入っています" for a malformed block.
void CheckCode(const TCodeBlock& block);

}  // namespace kelvo
