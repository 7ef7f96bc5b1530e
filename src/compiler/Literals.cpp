#include "compiler/Literals.h"

#include <cfloat>
#include <charconv>
#include <cmath>

#include "platform/ShiftJis.h"
#include "platform/Texts.h"

namespace kelvo {

namespace {

bool IsLiteralLeadByte(uint8_t b) { return (b >= 0x80 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

char EscapedByte(char c) {
  switch (c) {
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    default: return c;
  }
}

}  // namespace

int32_t IntegerLiteral(std::string_view text) {
  int32_t value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end)
    throw EConvertError(Say(TText::InvalidInteger, text));
  return value;
}

float FloatLiteral(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  if (text.empty() || ec != std::errc() || ptr != end || std::fabs(value) > FLT_MAX)
    throw EConvertError(Say(TText::InvalidFloat, text));
  return static_cast<float>(value);
}

std::string DecodeStringLiteral(std::string_view body) {
  std::string out;
  out.reserve(body.size());
  bool trailNext = false;  // the previous byte was a lead byte
  bool escaped = false;    // the previous byte was an escaping backslash
  for (char c : body) {
    const uint8_t b = static_cast<uint8_t>(c);
    if (trailNext) {
      out += c;
      trailNext = false;
    } else if (escaped) {
      escaped = false;
      out += EscapedByte(c);
      trailNext = IsLiteralLeadByte(b);  // an escaped lead byte still starts a character
    } else if (c == '\\') {
      escaped = true;
    } else {
      out += c;
      trailNext = IsLiteralLeadByte(b);
    }
  }
  return out;
}

}  // namespace kelvo
