/*
 * Stores a compiled block in class files as its information entries, then the code size, then the
 * code bytes, and reads it back in the same order.
 */
#include "code/CompiledInfo.h"

#include "platform/ByteStream.h"

namespace kelvo {

void TCompiledInfo::Save(TByteWriter& out) const {
  Info.Save(out);
  out.WriteInt(CodeSize());
  out.WriteBytes(Code.data(), Code.size());
}

std::unique_ptr<TCompiledInfo> TCompiledInfo::Load(TByteReader& in) {
  TSymInfoList info;
  info.Load(in);
  // Load reads the size before the bytes, in the order Save wrote them.
  const int32_t size = in.ReadCount(1);
  return std::make_unique<TCompiledInfo>(in.ReadBytes(static_cast<size_t>(size)), std::move(info));
}

}  // namespace kelvo
