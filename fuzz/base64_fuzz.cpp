// Base64 on arbitrary bytes: encoding then decoding gives the bytes back (padded with zero
// bytes to whole groups), every text decodes without fault, and whole groups of the alphabet
// encode back to themselves.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/PzConv.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using kelvo::TPzConv;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = TPzConv::encodeB64(bytes);
  Check(text.size() == (size + 2) / 3 * 4);
  const std::string back = TPzConv::decodeB64(text);
  Check(back.size() == text.size() / 4 * 3);
  Check(back.compare(0, size, bytes) == 0);
  for (size_t i = size; i < back.size(); ++i) Check(back[i] == '\0');

  const std::string decoded = TPzConv::decodeB64(bytes);
  Check(decoded.size() == size / 4 * 3);
  const bool alphabetOnly =
      bytes.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/") ==
      std::string::npos;
  if (alphabetOnly && size % 4 == 0) Check(TPzConv::encodeB64(decoded) == bytes);
  return 0;
}
