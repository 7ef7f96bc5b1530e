#pragma once
// The texts the player shows to people, each written once in platform/Texts.inc with an English
// note of what it says. Messages travel through the system in Shift-JIS (Say); the window's
// captions are drawn from UTF-8 (Caption).
#include <cstdint>
#include <initializer_list>
#include <cstddef>
#include <string>
#include <string_view>

namespace kelvo {

enum class TText : uint16_t {
#define KELVO_TEXT(id, text, note) id,
#include "platform/Texts.inc"
#undef KELVO_TEXT
};

struct TTextRow {
  const char* Name;  // the row's id, as written
  const char* Utf8;  // the text, with %1 … %9 for what the caller fills in
  const char* Note;  // what it says, in English
};

// Every row of the catalogue, in the order of Texts.inc.
inline constexpr TTextRow kTextRows[] = {
#define KELVO_TEXT(id, text, note) {#id, text, note},
#include "platform/Texts.inc"
#undef KELVO_TEXT
};

// The text in UTF-8, for the window's captions.
constexpr const char* Caption(TText id) { return kTextRows[static_cast<size_t>(id)].Utf8; }

// The text in Shift-JIS, converted once.
const std::string& Say(TText id);

// The text in Shift-JIS with %1, %2 … replaced by `args` (Shift-JIS text, put in as it is, not
// searched for places again). A place without an argument is left as it stands.
std::string FillText(std::string_view sjis, std::initializer_list<std::string_view> args);

template <class... TArgs>
std::string Say(TText id, const TArgs&... args) {
  return FillText(Say(id), {std::string_view(args)...});
}

}  // namespace kelvo
