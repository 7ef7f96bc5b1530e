#pragma once
// TCompiledInfo: one compiled code block (a class's main code or a bytecode function's body)
// together with its information entries. The writer's Finish makes it; class files store it
// and, after loading, Relink (vm/Relink.h) re-resolves the names its operands refer to.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "code/CodeBlock.h"
#include "code/SymInfoList.h"

namespace kelvo {

class TByteReader;
class TByteWriter;

class TCompiledInfo : public TCodeBlock {
 public:
  TCompiledInfo(std::vector<uint8_t> code, TSymInfoList info)
      : TCodeBlock(std::move(code)), Info(std::move(info)) {}

  // The source position ("ClassFullName,offset") of a code offset, or "none"; run-time error
  // traces show it.
  std::string PositionAt(int32_t offset) const override { return Info.PositionOf(offset); }
  void Dump(std::vector<std::string>& lines) const { Info.Dump(lines); }

  // The block format of class files: the entries, then the code size and the code bytes.
  void Save(TByteWriter& out) const;
  // EReadError when the data is shorter than it claims.
  static std::unique_ptr<TCompiledInfo> Load(TByteReader& in);

  TSymInfoList Info;
};

}  // namespace kelvo
