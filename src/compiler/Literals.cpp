#include "compiler/Literals.h"

#include <cfloat>
#include <charconv>
#include <cstdlib>
#include <cmath>

#include "platform/ShiftJis.h"
#include "platform/Texts.h"

namespace kelvo {

namespace {

bool IsLiteralLeadByte(uint8_t b) { return (b >= 0x80 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

char EscapedByte(char c) {
  switch (c) {
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    default:
      return c;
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
#ifdef __EMSCRIPTEN__
  // The web player's C++ library reads no floating-point numbers with from_chars: the same
  // fixed form (an optional minus, digits with at most one point) is checked here and read
  // with strtod.
  const char* ptr = end;
  std::errc ec{};
  size_t digits = 0, points = 0, others = 0;
  for (size_t k = !text.empty() && text[0] == '-' ? 1 : 0; k < text.size(); ++k) {
    if (text[k] >= '0' && text[k] <= '9')
      ++digits;
    else if (text[k] == '.')
      ++points;
    else
      ++others;
  }
  if (digits == 0 || points > 1 || others > 0)
    ec = std::errc::invalid_argument;
  else
    value = std::strtod(std::string(text).c_str(), nullptr);
#else
  auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
#endif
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
