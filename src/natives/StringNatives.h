#pragma once
// The natives of the kernel class classes.lang.String: building, joining, cutting, measuring
// and splitting texts. The receiver is the string object the method was called on; its text
// is ValToText of it. Texts are Shift-JIS bytes; lengths and cuts count bytes, the "w" natives
// count characters.
#include <cstdint>
#include <string_view>

#include "natives/NativeBinding.h"

namespace kelvo {

class TResourceTree;

// _free_body, native_init, native_strcat, native_substring, _n_wsubstring,
// native_length, _n_wlength, native_charAt, _n_split.
TNativeBindings StringNatives(TResourceTree& tree);

// The byte offset of character `count` of the text, counting a byte 0x80-0x9F or 0xE0-0xFF as
// the first of a two-byte character (so half-width kana are one byte). 0 for a count of 0 or
// less; may pass the end by one when the text ends in a lead byte.
int64_t CharOffset(std::string_view text, int64_t count);
// The number of characters, counting every byte from 0x80 up as the first of two.
int32_t CharLength(std::string_view text);
// The bytes from max(start, 0), at most end - start of them, cut at the end of the text.
std::string_view CutText(std::string_view text, int64_t start, int64_t end);

}  // namespace kelvo
