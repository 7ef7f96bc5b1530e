#pragma once
// Base64 as the binary texts of scripts use it: the alphabet A-Z, a-z, 0-9, "+", "/" for the
// values 0 to 63, and "=" for padding.
#include <string>
#include <string_view>

namespace kelvo {

struct TPzConv {
  // Every three bytes give four characters; a final group of one byte gives two characters
  // and "==", of two bytes three characters and "=".
  static std::string encodeB64(std::string_view bytes);
  // Every complete group of four characters gives three bytes. A character outside the
  // alphabet ("=" included) counts as six zero bits, so padding decodes to zero bytes; an
  // incomplete final group is ignored.
  static std::string decodeB64(std::string_view text);
};

}  // namespace kelvo
