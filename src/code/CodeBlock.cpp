/*
 * Out-of-line constructor and destructor of the compiled code block.
 */
#include "code/CodeBlock.h"

namespace kelvo {

TCodeBlock::TCodeBlock(std::vector<uint8_t> bytes) : Code(std::move(bytes)) {}

TCodeBlock::~TCodeBlock() = default;

}  // namespace kelvo
