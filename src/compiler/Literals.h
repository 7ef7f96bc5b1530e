#pragma once
// The values of literal tokens: numbers (integers, and floats written with a ".") and the
// bodies of string literals with their escapes.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Errors.h"

namespace kelvo {

// A number that cannot be converted to the value its literal stands for.
class EConvertError : public EKelvoError {
 public:
  using EKelvoError::EKelvoError;
};

// A NUM token (digits, optionally "." and digits) as a 32-bit signed integer. A text that
// does not fit (or is no number) raises EConvertError naming the text.
int32_t IntegerLiteral(std::string_view text);
// A NUM token containing "." as a single-precision float; "." is the decimal separator
// whatever the locale. EConvertError when the text is no number or is beyond a float's range.
float FloatLiteral(std::string_view text);

// The bytes between the quotes of a STRING token, decoded: "\n", "\r" and "\t" become line
// feed, carriage return and tab, a backslash before any other byte stands for that byte, and
// the trail byte of a double-byte character (lead bytes 0x80-0x9F and 0xE0-0xFC) is copied
// as it is, even when it is a backslash.
std::string DecodeStringLiteral(std::string_view body);

}  // namespace kelvo
