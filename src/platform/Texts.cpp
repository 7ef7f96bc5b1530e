#include "platform/Texts.h"

#include <array>
#include <cstddef>
#include <iterator>

#include "platform/ShiftJis.h"

namespace kelvo {

namespace {
constexpr size_t kRowCount = std::size(kTextRows);
}  // namespace

const std::string& Say(TText id) {
  // Converted on first use: most runs show a handful of these.
  static std::array<std::string, kRowCount> converted;
  static std::array<bool, kRowCount> done{};
  const size_t i = static_cast<size_t>(id);
  if (!done[i]) {
    converted[i] = Utf8ToSjis(kTextRows[i].Utf8);
    done[i] = true;
  }
  return converted[i];
}

std::string FillText(std::string_view sjis, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(sjis.size() + 32);
  for (size_t i = 0; i < sjis.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(sjis[i]);
    // A double-byte character is copied whole: its second byte is never read as a place.
    if (IsLeadByte(c) && i + 1 < sjis.size()) {
      out += sjis.substr(i, 2);
      ++i;
      continue;
    }
    if (c == '%' && i + 1 < sjis.size() && sjis[i + 1] >= '1' && sjis[i + 1] <= '9') {
      const size_t n = static_cast<size_t>(sjis[i + 1] - '1');
      if (n < args.size()) {
        out += *(args.begin() + n);
        ++i;
        continue;
      }
    }
    out += static_cast<char>(c);
  }
  return out;
}

}  // namespace kelvo
