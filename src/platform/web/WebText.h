#pragma once
// Shift-JIS and UTF-8 in the web player, through the browser's own Shift_JIS decoder (the
// Windows code page, as the native player's iconv CP932): platform/ShiftJis.cpp calls these
// where it calls iconv natively.
#include <string>
#include <string_view>

namespace kelvo {

std::string WebSjisToUtf8(std::string_view sjis);
std::string WebUtf8ToSjis(std::string_view utf8);

}  // namespace kelvo
