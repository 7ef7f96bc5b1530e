#pragma once
// Signed 32-bit integers as four bytes, lowest first: the integers of memory cards, resource
// files and the binary texts of scripts.
#include <cstdint>
#include <string>

namespace kelvo {

inline void AppendInt32LE(std::string& out, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
}

inline int32_t Int32LE(const char* bytes) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i)
    v |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  return static_cast<int32_t>(v);
}

}  // namespace kelvo
